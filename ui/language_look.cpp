/*
 * Puts a font rule for the current language in front of a fixed block of style rules and sets the
 * result on the application. The constructor fills font_ and rules_ once and applies an empty
 * code; each later language event goes through the same apply(). An empty rules_ turns apply()
 * into a no-op, and an empty applied_ tells the destructor that there is nothing to restore.
 */
#include "ui/language_look.h"

#include "ui/built_look.h"
#include "ui/toolkit/style_sheet.h"

#include <QApplication>
#include <QJsonArray>

namespace qv::ui {

namespace {

QStringList strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& each : array.toArray())
        out << each.toString();
    return out;
}

} // namespace

QStringList fontFamiliesFor(const QJsonObject& font, const QString& languageCode) {
    const QStringList families = strings(font.value(QStringLiteral("families")));
    // "zh-TW" is matched as "zh"; a code without '-' is matched whole.
    const QString language = languageCode.section(QLatin1Char('-'), 0, 0);
    if (!language.isEmpty() &&
        strings(font.value(QStringLiteral("cjkLanguages"))).contains(language, Qt::CaseInsensitive))
        return families;
    QStringList ordered = strings(font.value(QStringLiteral("latinFamilies")));
    // Latin [A, B] with families [B, C] gives A, B, C: a shared face keeps its earlier place.
    for (const QString& family : families)
        if (!ordered.contains(family))
            ordered << family;
    return ordered;
}

} // namespace qv::ui

cLanguageLook::cLanguageLook(QApplication& application)
    : application_(application), previousSheet_(application.styleSheet()),
      previousFont_(QApplication::font()) {
#if defined(QV_BUILT_LOOK)
    font_ = qv::ui::builtFont();
    rules_ = qv::ui::builtStyleRules();
#else
    QJsonObject colors;
    QJsonObject skins;
    QJsonObject classes;
    // Returning here leaves rules_ empty, so later language changes cannot apply half a look.
    if (!qv::ui::loadValues(QStringLiteral("colors"), colors, error_) ||
        !qv::ui::loadValues(QStringLiteral("skins"), skins, error_) ||
        !qv::ui::loadValues(QStringLiteral("classes"), classes, error_))
        return;
    const qv::ui::sStyleSheet rules = qv::ui::buildStyleRules(colors, skins, classes);
    if (!rules.ok()) {
        error_ = rules.error;
        return;
    }
    font_ = classes.value(QStringLiteral("font")).toObject();
    rules_ = rules.sheet;
#endif
    apply(QString());
}

cLanguageLook::~cLanguageLook() {
    // Done ahead of the early return, so gLanguage drops this handler even when no look was
    // applied.
    gLanguage->removeHandler(this);
    if (applied_.isEmpty())
        return;
    application_.setStyleSheet(previousSheet_);
    QApplication::setFont(previousFont_);
}

void cLanguageLook::apply(const QString& languageCode) {
    if (rules_.isEmpty())
        return;
    const QStringList families = qv::ui::fontFamiliesFor(font_, languageCode);
    if (families == applied_)
        return;
    const int size = font_.value(QStringLiteral("size")).toInt();
    // Only the font rule follows the language; the rest of the sheet was made once.
    const QString fontRule = qv::ui::fontRule(families, size);
    // applied_ is still unchanged here, so the former look stays and the next call tries again.
    if (fontRule.isEmpty()) {
        error_ = QStringLiteral("the font needs families and a size");
        return;
    }
    error_.clear();
    applied_ = families;
    application_.setStyleSheet(fontRule + rules_);
    // The same font for what the sheet does not reach (text painted outside a styled widget).
    QFont chosen = previousFont_;
    chosen.setFamilies(families);
    chosen.setPixelSize(size);
    QApplication::setFont(chosen);
}

void cLanguageLook::onLanguageChanged(cLanguage* language) {
    // A null language counts as an unknown one and gets the Latin-first order.
    apply(language ? QString::fromUtf8(language->getCurrentCode()) : QString());
}
