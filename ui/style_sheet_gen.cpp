// Makes the look's compiled-in part at build time: reads colors.json, skins.json and classes.json, builds
// the style sheet's rules as the program would at start (buildStyleRules) and writes a C++ source that
// defines builtStyleRules and builtFont (built_look.h). Fails, with the builder's reason, when the values
// do not make a sheet, so a broken value stops the build.
//
//   qv_style_sheet_gen <colors.json> <skins.json> <classes.json> <output.cpp>

#include "ui/toolkit/style_sheet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <cstdio>

namespace {

constexpr int kArguments = 5;
// Characters per line of the generated literal: short pieces keep every compiler's limits far away.
constexpr qsizetype kLiteralLine = 100;
constexpr char16_t kLastAscii = 0x7e;

bool readObject(const char* path, QJsonObject& out) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qv_style_sheet_gen: %s: %s\n", path, qPrintable(file.errorString()));
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        std::fprintf(stderr, "qv_style_sheet_gen: %s: not a JSON object (%s at %d)\n", path,
                     qPrintable(parse.errorString()), static_cast<int>(parse.offset));
        return false;
    }
    out = document.object();
    return true;
}

// text as adjacent u"..." pieces: printable ASCII as it is, everything else as a universal character
// name, so the literal means the same whatever the compiler takes the source's encoding to be.
QByteArray literal(const QString& text) {
    QByteArray out = "u\"";
    qsizetype column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit == u'\\' || unit == u'"') {
            out += '\\';
            out += static_cast<char>(unit.unicode());
        } else if (unit == u'\n') {
            out += "\\n";
        } else if (unit >= u' ' && unit.unicode() <= kLastAscii) {
            out += static_cast<char>(unit.unicode());
        } else if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A character beyond the first plane is named whole: a lone surrogate may not be.
            out +=
                "\\U" +
                QByteArray::number(QChar::surrogateToUcs4(unit, text.at(i + 1)), 16).rightJustified(8, '0');
            ++i;
        } else {
            out += "\\u" + QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
        }
        if (++column >= kLiteralLine || unit == u'\n') {
            out += "\"\n    u\"";
            column = 0;
        }
    }
    return out + '"';
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != kArguments) {
        std::fprintf(stderr,
                     "usage: qv_style_sheet_gen <colors.json> <skins.json> <classes.json> <output.cpp>\n");
        return 2;
    }
    QJsonObject colors;
    QJsonObject skins;
    QJsonObject classes;
    if (!readObject(argv[1], colors) || !readObject(argv[2], skins) || !readObject(argv[3], classes))
        return 1;
    const qv::ui::sStyleSheet rules = qv::ui::buildStyleRules(colors, skins, classes);
    if (!rules.ok()) {
        std::fprintf(stderr, "qv_style_sheet_gen: the values make no style sheet: %s\n",
                     qPrintable(rules.error));
        return 1;
    }
    const QJsonObject font = classes.value(QStringLiteral("font")).toObject();
    if (qv::ui::fontRule({QStringLiteral("x")}, font.value(QStringLiteral("size")).toInt()).isEmpty() ||
        font.value(QStringLiteral("families")).toArray().isEmpty()) {
        std::fprintf(stderr, "qv_style_sheet_gen: %s: the font needs families and a size\n", argv[3]);
        return 1;
    }
    const QString fontJson = QString::fromUtf8(QJsonDocument(font).toJson(QJsonDocument::Compact));

    QByteArray source = "// Made by qv_style_sheet_gen from res/values; not to be edited.\n"
                        "#include \"ui/built_look.h\"\n\n"
                        "#include <QJsonDocument>\n\n#include <iterator>\n\n"
                        "namespace qv::ui {\nnamespace {\n\n";
    source += "constexpr char16_t kRules[] =\n    " + literal(rules.sheet) + ";\n\n";
    source += "constexpr char16_t kFont[] =\n    " + literal(fontJson) + ";\n\n";
    source +=
        "} // namespace\n\n"
        "QString builtStyleRules() {\n"
        "    return QString::fromRawData(reinterpret_cast<const QChar*>(kRules), std::size(kRules) - 1);\n"
        "}\n\n"
        "QJsonObject builtFont() {\n"
        "    const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(kFont), "
        "std::size(kFont) - 1);\n"
        "    return QJsonDocument::fromJson(text.toUtf8()).object();\n"
        "}\n\n"
        "} // namespace qv::ui\n";
    QSaveFile out(QString::fromLocal8Bit(argv[4]));
    if (!out.open(QIODevice::WriteOnly) || out.write(source) != source.size() || !out.commit()) {
        std::fprintf(stderr, "qv_style_sheet_gen: %s: %s\n", argv[4], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
