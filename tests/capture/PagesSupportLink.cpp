// The message-box watcher and control helpers of the settings windows'
// tests, shared with this folder's window tests.
#include "pages/PagesTestSupport.cpp"
