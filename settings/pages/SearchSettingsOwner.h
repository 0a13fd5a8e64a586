#pragma once
// What the search settings window needs of the main window: its search
// command and its table of open tool windows by kind. The main window
// implements it; the window menu, cascade flag and dialog font come from
// the MDI owner of the tool windows (BaseMdiChild::DefaultOwner).

namespace WINDOW {
class Window;
}
class SelConf;

class SearchSettingsOwner {
public:
    virtual ~SearchSettingsOwner() = default;
    // The search command; with "__NEEDS_SEARCH" false it stores the display
    // settings only. It may change the configuration.
    virtual void FindNet(SelConf& conf) = 0;
    // The open settings window of a kind (the dialog template id).
    virtual void RegisterSettingsWindow(int kind, WINDOW::Window* window) = 0;
    virtual void UnregisterSettingsWindow(int kind) = 0;
};
