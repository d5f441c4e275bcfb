#pragma once
// Tells the user about every save that failed, whatever code tried it: while started it observes the
// atomic writer, collects the paths of the failed writes (on any thread) and posts UM_SAVE_FAILED to
// the window once per batch; the window then shows one message naming what was not saved. Paths in the
// product data folder are named from there ("keyboard/ProfileList.ini"), others in full.

#include "dui/UIDefine.h"

#include <mutex>
#include <string>
#include <vector>

class CSaveFailureReport
{
public:
    CSaveFailureReport() = default;
    ~CSaveFailureReport() { Stop(); }
    CSaveFailureReport(const CSaveFailureReport&) = delete;
    CSaveFailureReport& operator=(const CSaveFailureReport&) = delete;

    // Observes the writer for the window; dataFolder ends in '/'.
    void Start(dui::HWND window, std::string dataFolder);
    void Stop();

    // What was not saved since the last call, one name per file in the order they failed; empty when
    // nothing failed.
    std::vector<std::string> Take();
    // The message's text: the language's text with the names filled in for "%s".
    static std::string MessageText(const std::string& languageText, const std::vector<std::string>& names);

private:
    void OnFailed(const std::string& path);

    std::mutex lock_; // owner: this object, taken alone (the writer calls in without locks of its own)
    std::vector<std::string> pending_;
    dui::HWND window_ = nullptr;
    std::string dataFolder_;
};
