#pragma once

#include "core/util/util.h"

#include <deque>
#include <string>

// Answers cUtil's dialogs from a script instead of opening Qt's dialogs: each call takes the next
// answer ("" cancels) and records its title. Installed for its lifetime (cUtil::setDialogHook), on the
// UI thread, in place of cQtDialogHook.
class cScriptedDialogs final : public cDialogHook {
public:
    cScriptedDialogs() { cUtil::setDialogHook(this); }
    ~cScriptedDialogs() override { cUtil::setDialogHook(nullptr); }
    cScriptedDialogs(const cScriptedDialogs&) = delete;
    cScriptedDialogs& operator=(const cScriptedDialogs&) = delete;

    bool selectDirectory(const char* title, cString& chosen) override { return answer(title, chosen); }
    bool selectFile(const char* title, const char*, const cStringList&, bool, bool, int&,
                    cString& chosen) override {
        return answer(title, chosen);
    }
    bool chooseColor(uint32_t, uint32_t*, uint32_t&) override { return false; }

    std::deque<std::string> answers;
    std::deque<std::string> titles;

private:
    bool answer(const char* title, cString& chosen) {
        titles.emplace_back(title ? title : "");
        if (answers.empty())
            return false;
        const std::string next = answers.front();
        answers.pop_front();
        if (next.empty())
            return false;
        chosen = cString(next.c_str(), static_cast<int>(next.size()));
        return true;
    }
};
