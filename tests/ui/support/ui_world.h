/*
 * Swaps in test doubles for the global state the windows read: the language table, gQvSetup, the
 * prompt handler and a few environment variables. A test creates one world, fills it through the
 * add functions, queues answers for the message boxes and afterwards reads what was asked. Because
 * these are process-wide globals, two worlds must not overlap in time.
 */
#pragma once

// A hand-built engine state for driving the windows without a server: the built-in language table (plus
// a few product texts), products and plug-in rows made in place, and the user's folders inside a temp
// folder. Everything is put back when the world goes. UI thread only.

#include "core/base/owner.h"
#include "core/language/language.h"
#include "core/stream/stream.h"
#include "core/util/util.h"
#include "setup/builtin_resources.h"
#include "setup/qvsetup.h"
#include "support/env.h"
#include "support/temp_dir.h"
#include "ui/prompt.h"
#include "ui/toolkit/style_sheet.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One message box asked for, as the scripted answerer saw it.
struct sPromptSeen {
    QString text;
    QString caption;
    unsigned type = 0;
    QString details;
};

class cUiWorld {
public:
    // The environment variables are already redirected when this body runs, because members are
    // initialised before it.
    cUiWorld() {
        const std::string table = builtinLanguageTable();
        // Clearing comes first so that no text of an earlier table survives into this one.
        gLanguage->clear();
        gLanguage->loadCsv(table.c_str(), static_cast<int>(table.size()), "en-WW");
        const char* products = "ID,zh-CN,en-WW\r\n"
                               "P_ONE,\xE4\xB8\x80,Product One\r\n"
                               "P_ONE_DESC,\xE4\xB8\x80\xE6\x8F\x8F,The first product\r\n"
                               "P_TWO,\xE4\xBA\x8C,Product Two\r\n"
                               "P_TWO_DESC,\xE4\xBA\x8C\xE6\x8F\x8F,The second product\r\n";
        // The length is counted in bytes, not characters, as the Chinese texts take three bytes
        // for each character in UTF-8.
        gLanguage->parseCsv(products, static_cast<int>(std::char_traits<char>::length(products)));
        // The handler captures this object, so it has to be taken out again before the object
        // dies. The call returns the handler it replaces, which is kept for that purpose.
        before_ = qv::ui::setPromptHandler([this](QWidget*, const QString& text, const QString& caption,
                                                  unsigned type, const QString& details) {
            prompts.push_back({text, caption, type, details});
            // With no answer queued a box counts as cancelled, so an unexpected prompt cannot
            // block a test. Queued answers are used up from the front.
            if (answers.empty())
                return 2; // IDCANCEL
            const int next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
    }
    // The body runs before the members are destroyed: the handler goes back first, then the
    // globals are emptied. After that the variables return to their old values, and the temp
    // folder goes last of these.
    ~cUiWorld() {
        qv::ui::setPromptHandler(before_);
        // Frees the products with the plug-ins and versions they own, so pointers returned by the
        // add functions end here.
        gQvSetup.products.clear();
        gQvSetup.current = -1;
        gQvSetup.event = nullptr;
        gQvSetup.lastNetworkError = "";
        gLanguage->clear();
    }
    cUiWorld(const cUiWorld&) = delete;
    cUiWorld& operator=(const cUiWorld&) = delete;

    // The ids count up from 1000 with the size of the list, so the first product gets 1000 and the
    // second 1001. The returned pointer is not owned by the caller and stays valid while the list
    // grows, since the list holds pointers.
    cProduct* addProduct(const char* name, const char* icon) {
        auto product = std::make_unique<cProduct>();
        product->appid = 1000 + static_cast<int>(gQvSetup.products.size());
        product->platform = "sketchup";
        product->name = name;
        // The name "P_ONE" leads to "P_ONE_DESC", which is a key of the table loaded above.
        product->desc = cString::format("%s_DESC", name);
        product->icon = icon;
        gQvSetup.products.push_back(std::move(product));
        return gQvSetup.products.back().get();
    }
    static cPlugin* addPlugin(cProduct* product, const char* name, int flags, int state = kPluginIdle,
                              const char* entry = "") {
        auto plugin = std::make_unique<cPlugin>(product);
        plugin->name = name;
        plugin->icon = "su2021";
        plugin->exec = "SketchUp.exe";
        plugin->flags = flags;
        plugin->state = state;
        plugin->entry = entry;
        // Only an installed plug-in has a version; otherwise the field keeps its default.
        if (flags & kPluginInstalled)
            plugin->version = "1.2";
        product->plugins.push_back(std::move(plugin));
        return product->plugins.back().get();
    }

    static cVersion* addVersion(cProduct* product, const char* version) {
        auto made = std::make_unique<cVersion>();
        made->version = version;
        made->filename = cString::format("package-%s.zip", version);
        product->versions.push_back(std::move(made));
        // The newest addition becomes the selected one: after two calls the index is 1. A test
        // that needs another choice sets it afterwards.
        product->selectedVersion = static_cast<int>(product->versions.size()) - 1;
        return product->versions.back().get();
    }

    // Styles a window with the program's sheet, so classes turn into colours and weights.
    static void style(QWidget* window) {
        const qv::ui::sStyleSheet sheet = qv::ui::loadStyleSheet();
        // A failed assertion leaves just this function, so the calling test goes on with an
        // unstyled window.
        ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
        window->setStyleSheet(sheet.sheet);
    }

    std::vector<sPromptSeen> prompts;
    std::vector<int> answers;
    // Has to stay above the scoped variables: members are built in order of declaration, and those
    // below take their paths from this folder.
    cTempDir home;

private:
    qv::ui::tPromptHandler before_;
    cScopedEnv homeEnv_{"HOME", home.path().string().c_str()};
    cScopedEnv config_{"XDG_CONFIG_HOME", home.file("config").c_str()};
    cScopedEnv registry_{"QVSETUP_REGISTRY", home.file("keys.json").c_str()};
    cScopedEnv programs_{"QVSETUP_PROGRAM_FILES", home.file("programs").c_str()};
    cScopedEnv path_{"PATH", home.file("bin").c_str()};
};
