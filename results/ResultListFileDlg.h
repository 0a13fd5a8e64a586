#pragma once
// The format dialogs of a result list file: the delimiters and the quote of
// a load (any number of delimiters, collapse option) or of a save (one
// delimiter). The object holds the chosen values; a new object holds the
// defaults (tab, no quote, no collapse), so the unattended run uses one
// without ever showing its window.

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/window/BaseDlg.h"
#include "foundation/window/CommonControl.h"
#include "results/ResultListWorkers.h"

class ResultListFileDlgCom : public BaseDlg {
public:
    static constexpr int kDelimiterKinds = 5;  // tab, ";", ",", space, other

    ResultListFileDlgCom() = default;
    ~ResultListFileDlgCom() override = default;

    // Runs the dialog modal; 1 after the values were set, 2 after cancel.
    virtual INT_PTR Run(HINSTANCE instance, HWND owner) = 0;
    // The worker options of the values held (owner and callback left empty).
    virtual RESULTLIST::ResultListOptions Options() const = 0;

    // Delimiter texts by index (the last one comes from the edit control).
    static const std::array<const char*, kDelimiterKinds>& DelimiterTexts();
    // Quote choices in list order: none, the double quotation mark, "'".
    static const std::array<const char*, 3>& QuoteTexts();

    std::vector<std::string> delimiters{"\t"};  // result of the load dialog
    std::string delimiter = "\t";               // result of the save dialog
    std::string quote;                          // result of both
    bool collapse = false;                      // result of the load dialog
    std::wstring title;                         // window text and message caption

protected:
    void OnInitLoad();
    void OnInitSave();
    // Command handlers; true when the message was handled.
    bool OnLoadCommand(WORD id, WORD code);
    bool OnSaveCommand(WORD id, WORD code);
    std::vector<std::string> GetLoadDelimiters() const;
    std::string GetSaveDelimiter() const;
    INT_PTR _dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool load);

private:
    void _init(const std::array<int, kDelimiterKinds>& ids, int edit, int quoteList);
    void _checkOther();
    void _otherClicked();
    std::string _quoteChoice() const;
    void _error(const wchar_t* text);

    std::array<std::unique_ptr<WINDOW::Button>, kDelimiterKinds> _delimiterButtons;
    std::unique_ptr<WINDOW::EditBox> _other;
    std::unique_ptr<WINDOW::Button> _collapse;
    HWND _quoteList = nullptr;
};

class ResultListLoadDlg : public ResultListFileDlgCom {
public:
    ResultListLoadDlg() = default;
    ~ResultListLoadDlg() override = default;
    INT_PTR Run(HINSTANCE instance, HWND owner) override;
    RESULTLIST::ResultListOptions Options() const override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
};

class ResultListSaveDlg : public ResultListFileDlgCom {
public:
    ResultListSaveDlg() = default;
    ~ResultListSaveDlg() override = default;
    INT_PTR Run(HINSTANCE instance, HWND owner) override;
    RESULTLIST::ResultListOptions Options() const override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
};
