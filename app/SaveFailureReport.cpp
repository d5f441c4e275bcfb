#include "app/SaveFailureReport.h"

#include "dui/WindowMessages.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <utility>

void CSaveFailureReport::Start(dui::HWND window, std::string dataFolder)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        window_ = window;
        dataFolder_ = std::move(dataFolder);
    }
    platform::SetWriteFailureObserver([this](const std::string& path) { OnFailed(path); });
}

void CSaveFailureReport::Stop()
{
    platform::SetWriteFailureObserver({});
    std::lock_guard<std::mutex> guard(lock_);
    window_ = nullptr;
}

void CSaveFailureReport::OnFailed(const std::string& path)
{
    std::string name = path;
    if (!dataFolder_.empty() && name.rfind(dataFolder_, 0) == 0) {
        name.erase(0, dataFolder_.size());
    }
    platform::DebugPrintf("not saved: %s\n", name.c_str());
    std::lock_guard<std::mutex> guard(lock_);
    if (std::find(pending_.begin(), pending_.end(), name) != pending_.end()) {
        return;
    }
    pending_.push_back(name);
    if (pending_.size() == 1 && window_) {
        dui::PostMessage(window_, UM_SAVE_FAILED, 0, 0);
    }
}

std::vector<std::string> CSaveFailureReport::Take()
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(pending_, {});
}

std::string CSaveFailureReport::MessageText(const std::string& languageText,
                                            const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    std::string text = languageText;
    const size_t at = text.find("%s");
    return at == std::string::npos ? text + " " + list : text.replace(at, 2, list);
}
