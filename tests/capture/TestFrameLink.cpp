// The window tests' harness frame, shared with this folder's tests.
#include "window/TestFrame.cpp"
