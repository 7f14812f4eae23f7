#pragma once

#include "core/language/language.h"

#include <QFont>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QApplication;

namespace qv::ui {

// The font families for a language, from the "font" entry of classes.json. A language of
// "cjkLanguages" (matched on the code's part before its first '-') takes "families" as they stand,
// so its Latin letters keep the CJK face's design. Any other language puts "latinFamilies" first and
// keeps "families" behind them as fallbacks: Qt then opens a CJK face (large, slow to open) only for
// the CJK glyphs a text really has, such as a language's own name in the language list.
[[nodiscard]] QStringList fontFamiliesFor(const QJsonObject& font, const QString& languageCode);

} // namespace qv::ui

// The application-wide style sheet and default font, made for the current language's script: Latin
// faces first until a CJK language is selected (see fontFamiliesFor). The sheet is applied again only
// when the family list changes, since that repolishes every widget.
//
// Threads: UI thread only. Made by the entry function after the QApplication and the resources and
// before any window, so windows are built under the sheet; registered as a language handler by its
// owner before the engine selects the start language. Restores the application's previous sheet and
// font when destroyed. Takes the sheet's rules after the font rule once, when made: as the build made
// them (built_look.h), else from the value files.
class cLanguageLook final : public cLanguageHandler {
public:
    explicit cLanguageLook(QApplication& application);
    ~cLanguageLook() override;
    cLanguageLook(const cLanguageLook&) = delete;
    cLanguageLook& operator=(const cLanguageLook&) = delete;

    // Why the value files or the sheet could not be made; empty when the look is applied.
    [[nodiscard]] const QString& error() const { return error_; }

    // Applies the look for languageCode (an empty code stands for a language not known yet).
    void apply(const QString& languageCode);

    void onLanguageChanged(cLanguage* language) override;

private:
    QApplication& application_;
    QString previousSheet_;
    QFont previousFont_;
    QJsonObject font_;
    QString rules_;
    QStringList applied_;
    QString error_;
};
