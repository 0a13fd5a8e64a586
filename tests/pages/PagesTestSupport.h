#pragma once
// Helpers of the settings window tests: message boxes answered as they come,
// scripted steps that run inside modal loops, a fake main window and a fake
// workgroup list.

#include <windows.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "net/WorkgroupSource.h"
#include "settings/pages/SearchSettingsOwner.h"
#include "settings/SelConf.h"
#include "window/TestFrame.h"

namespace PAGES {

struct Box {
    std::wstring caption;
    std::wstring text;
    UINT icon = 0;  // MB_ICONERROR, MB_ICONQUESTION, ...
};

// Answers every message box of this thread while it lives: with the next
// queued button, else OK (or Yes when the box has no OK). A screenshot can
// be asked for the next box.
class BoxWatcher {
public:
    BoxWatcher();
    ~BoxWatcher();
    void Queue(int button) { _answers.push_back(button); }
    void ScreenshotNext(const std::wstring& name) { _screenshot = name; }
    std::vector<Box> boxes;
    std::wstring LastText() const { return boxes.empty() ? L"" : boxes.back().text; }

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD);
    UINT_PTR _timer = 0;
    std::deque<int> _answers;
    std::wstring _screenshot;
};

// Runs the steps one per timer tick (also inside modal loops); Run pumps
// until every step has run or the time is up.
class Script {
public:
    void Add(std::function<void()> step) { _steps.push_back(std::move(step)); }
    bool Run(DWORD timeoutMs = 20000);
    // Starts the steps and returns at once (for a modal call that follows).
    void Start();
    bool Done() const { return _steps.empty(); }

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD);
    std::deque<std::function<void()>> _steps;
    UINT_PTR _timer = 0;
    bool _busy = false;
};

// The visible top-level dialog of this thread with the caption.
HWND FindDialog(const std::wstring& caption);
void Click(HWND dialog, int id);
void SetText(HWND dialog, int id, const std::wstring& text);
void SelectCombo(HWND dialog, int id, int index);
// A click on a tab of a tab control, as the mouse gives it.
void ClickTab(HWND tab, int index);

// The main window's part: keeps the configuration each FindNet got (as a
// value tree) and stores display settings as the search command does.
class FakeMain : public SearchSettingsOwner {
public:
    void FindNet(SelConf& conf) override;
    void RegisterSettingsWindow(int kind, WINDOW::Window* window) override { windows[kind] = window; }
    void UnregisterSettingsWindow(int kind) override { windows.erase(kind); }

    std::vector<std::shared_ptr<ObjectVar>> received;
    std::map<int, WINDOW::Window*> windows;
    // Answers of the display-settings questions (IDYES by default).
    int answer = IDYES;
    std::vector<Box> reports;
};

// A workgroup list whose callbacks the test fires from a thread of its own.
class FakeWorkgroups : public IP::WorkgroupSource {
public:
    void Request(ListFn onList, FinishFn onFinish) override;
    void Cancel() override;
    bool IsBusy() const override { return busy; }
    // Calls the stored callbacks on another thread and waits for it; with
    // ignoreCancel the callbacks of cancelled requests run too.
    void Deliver(std::list<std::wstring> names, bool finish, bool ignoreCancel = false);
    // The callbacks of the last request, to be called as a late thread would.
    std::pair<ListFn, FinishFn> Callbacks();

    bool busy = false;
    int cancels = 0;

private:
    std::mutex _lock;
    ListFn _onList;
    FinishFn _onFinish;
    bool _cancelled = false;
};

// A settings file in a temporary folder, made the program's one.
class TempSettings {
public:
    explicit TempSettings(const std::string& text = "[Corvale]\r\n");
    ~TempSettings();
    const std::wstring& Path() const { return _path; }
    std::wstring Read(const std::wstring& section, const std::wstring& key, const std::wstring& fallback = L"?") const;
    TESTS::TempDir dir;

private:
    std::wstring _path;
    std::wstring _oldIni, _oldSettings;
};

}  // namespace PAGES
