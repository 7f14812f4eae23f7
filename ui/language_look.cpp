/*
 * Turns a language code into an ordered font family list and, when that list differs from the one
 * in force, rebuilds the style sheet around it and sets both sheet and default font on the
 * application. The constructor saves the old look before applying the empty code; later codes
 * arrive through onLanguageChanged. The list last put in force is kept in applied_, and while it
 * is empty the destructor has nothing to restore.
 */
#include "ui/language_look.h"

#include "ui/toolkit/style_sheet.h"

#include <QApplication>
#include <QJsonArray>

namespace qv::ui {

namespace {

// A missing key or a value that is not an array gives an empty list.
QStringList strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& each : array.toArray())
        out << each.toString();
    return out;
}

} // namespace

QStringList fontFamiliesFor(const QJsonObject& font, const QString& languageCode) {
    const QStringList families = strings(font.value(QStringLiteral("families")));
    const QString language = languageCode.section(QLatin1Char('-'), 0, 0);
    if (!language.isEmpty() &&
        strings(font.value(QStringLiteral("cjkLanguages"))).contains(language, Qt::CaseInsensitive))
        return families;
    // Latin [A, B] with families [B, C] gives [A, B, C]: a family in both keeps its Latin place.
    QStringList ordered = strings(font.value(QStringLiteral("latinFamilies")));
    for (const QString& family : families)
        if (!ordered.contains(family))
            ordered << family;
    return ordered;
}

} // namespace qv::ui

cLanguageLook::cLanguageLook(QApplication& application)
    : application_(application), previousSheet_(application.styleSheet()),
      previousFont_(QApplication::font()) {
    // Classes load last, so a failure in the first two leaves classes_ empty and turns every later
    // apply() into a no-op.
    if (!qv::ui::loadValues(QStringLiteral("colors"), colors_, error_) ||
        !qv::ui::loadValues(QStringLiteral("skins"), skins_, error_) ||
        !qv::ui::loadValues(QStringLiteral("classes"), classes_, error_))
        return;
    apply(QString());
}

cLanguageLook::~cLanguageLook() {
    gLanguage->removeHandler(this);
    if (applied_.isEmpty())
        return;
    application_.setStyleSheet(previousSheet_);
    QApplication::setFont(previousFont_);
}

void cLanguageLook::apply(const QString& languageCode) {
    if (classes_.isEmpty())
        return;
    QJsonObject font = classes_.value(QStringLiteral("font")).toObject();
    const QStringList families = qv::ui::fontFamiliesFor(font, languageCode);
    if (families == applied_)
        return;
    // The sheet builder takes the families as they stand in the values; it gets them in this order.
    font.insert(QStringLiteral("families"), QJsonArray::fromStringList(families));
    // Changes a copy: classes_ must keep the loaded order, or a later CJK language would get the
    // Latin-first list as its "families".
    QJsonObject classes = classes_;
    classes.insert(QStringLiteral("font"), font);
    const qv::ui::sStyleSheet sheet = qv::ui::buildStyleSheet(colors_, skins_, classes);
    if (!sheet.ok()) {
        error_ = sheet.error;
        return;
    }
    error_.clear();
    // Set only after a successful build, so a failure leaves the earlier look standing and the
    // same list is tried again on the next call.
    applied_ = families;
    application_.setStyleSheet(sheet.sheet);
    // The same font for what the sheet does not reach (text painted outside a styled widget).
    QFont chosen = previousFont_;
    chosen.setFamilies(families);
    // A missing or zero size keeps the previous font's own size.
    if (const int size = font.value(QStringLiteral("size")).toInt(); size > 0)
        chosen.setPixelSize(size);
    QApplication::setFont(chosen);
}

void cLanguageLook::onLanguageChanged(cLanguage* language) {
    apply(language ? QString::fromUtf8(language->getCurrentCode()) : QString());
}
