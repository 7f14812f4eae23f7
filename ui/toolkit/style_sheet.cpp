#include "ui/toolkit/style_sheet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace qv::ui {

namespace {

// The states an entry or a drawn skin may style, in the order they are written: a later rule wins
// over an earlier one of the same weight, so a hovered button that has the focus looks hovered and a
// disabled one looks disabled whatever else holds.
struct sState {
    // The state's name in the JSON, also passed to skinProps() to pick that state's part of a
    // skin.
    const char* key;
    // What writeEntry() appends to each selector; empty for the normal state, whose rule therefore
    // matches in every state and is the base the others override.
    const char* pseudo;
};
constexpr sState kStates[] = {
    {"normal", ""},         {"focus", ":focus"},       {"hover", ":hover"},
    {"pushed", ":pressed"}, {"disabled", ":disabled"},
};

// Keys of an entry that are not states: its skin, its selector (controls only) and what the toolkit
// reads itself (the cursor, which a style sheet cannot set).
const QStringList kEntryKeys = {"skin", "selector", "cursor", "widgets"};
// Keys that hold for a drawn skin as a whole; any other key in it must be a state name.
const QStringList kRectKeys = {"kind", "radius", "borderWidth"};

using tProps = std::vector<std::pair<QString, QString>>;

const char* const kNoFont = "the font needs families and a size";

// Overwrites in place, so each property appears once in a rule and keeps its first position. A
// skin's "background-color" followed by the entry's own leaves one declaration, with the entry's
// value.
void setProp(tProps& props, const QString& name, const QString& value) {
    for (auto& prop : props) {
        if (prop.first == name) {
            prop.second = value;
            return;
        }
    }
    props.emplace_back(name, value);
}

// One build: writes the sheet part by part and keeps the first failure; once failed, it writes no more.
class cBuilder {
public:
    cBuilder(const QJsonObject& colors, const QJsonObject& skins) : colors_(colors), skins_(skins) {}

    // An empty message means success, so each call of fail() must pass some text.
    [[nodiscard]] bool failed() const { return !error_.isEmpty(); }
    [[nodiscard]] const QString& error() const { return error_; }
    [[nodiscard]] const QString& sheet() const { return sheet_; }

    // Must run before any reference is resolved: colorText() tells the two forms apart by length
    // alone and relies on this check.
    void checkColors() {
        static const QRegularExpression kColor("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$");
        for (auto it = colors_.begin(); it != colors_.end() && !failed(); ++it) {
            if (!it.value().isString() || !kColor.match(it.value().toString()).hasMatch()) {
                fail(QStringLiteral("colour '%1' is not #RRGGBB or #RRGGBBAA").arg(it.key()));
            }
        }
    }

    void writeFont(const QJsonObject& font) {
        QStringList families;
        for (const QJsonValue& family : font.value("families").toArray()) {
            families << family.toString();
        }
        const QString rule = fontRule(families, font.value("size").toInt());
        if (rule.isEmpty()) {
            fail(kNoFont);
            return;
        }
        sheet_ += rule;
    }

    // Every drawn skin can be taken through the "skin" property, as the message box's icon disc is.
    void writeSkins() {
        for (auto it = skins_.begin(); it != skins_.end() && !failed(); ++it) {
            const QJsonObject skin = it.value().toObject();
            // An image skin gets no rule of its own; it is used through @skin/ inside a property
            // value. Only its image name is checked here, not whether the file exists.
            if (skin.value("kind").toString() == "image") {
                if (skin.value("image").toString().isEmpty()) {
                    fail(QStringLiteral("image skin '%1' names no image").arg(it.key()));
                }
                continue;
            }
            if (skin.value("kind").toString() != "rect") {
                fail(QStringLiteral("skin '%1' is neither an image nor a rect").arg(it.key()));
                continue;
            }
            // The skin is wrapped in an entry that holds nothing but its name, so it takes the
            // same path through writeEntry() as a class that uses it. A skin "panel" is written
            // under *[skin="panel"].
            writeEntry(QStringLiteral("*[skin=\"%1\"]").arg(it.key()), QJsonObject{{"skin", it.key()}},
                       "skin " + it.key());
        }
    }

    void writeClasses(const QJsonObject& classes) {
        for (auto it = classes.begin(); it != classes.end() && !failed(); ++it) {
            if (!it.value().isObject()) {
                fail(QStringLiteral("class '%1' is not an object").arg(it.key()));
                return;
            }
            const QString selector = classSelector(it.key(), it.value().toObject());
            if (!failed()) {
                writeEntry(selector, it.value().toObject(), "class " + it.key());
            }
        }
    }

    void writeControls(const QJsonArray& controls) {
        for (const QJsonValue& control : controls) {
            const QJsonObject entry = control.toObject();
            const QString selector = entry.value("selector").toString();
            if (selector.isEmpty()) {
                fail("a control rule has no selector");
            } else if (entry.contains("widgets")) {
                fail(QStringLiteral("control %1: its selector names its widgets").arg(selector));
            }
            if (failed()) {
                return;
            }
            writeEntry(selector, entry, "control " + selector);
        }
    }

private:
    // Qt tries a rule whose selector names a widget type only on widgets of that type (and its
    // subclasses), but a universal one on every widget it polishes; so a class that names the types it
    // is used on is selected through them. Every class rule then weighs one type more than the same rule
    // without one, which keeps the order among the class rules as it was.
    [[nodiscard]] QString classSelector(const QString& name, const QJsonObject& entry) {
        static const QRegularExpression kType("^[A-Za-z_][A-Za-z0-9_]*$");
        const QString attribute = QStringLiteral("[class=\"%1\"]").arg(name);
        const QJsonArray widgets = entry.value("widgets").toArray();
        if (widgets.isEmpty()) {
            return '*' + attribute;
        }
        QStringList selectors;
        for (const QJsonValue& widget : widgets) {
            if (!kType.match(widget.toString()).hasMatch()) {
                fail(QStringLiteral("class '%1': '%2' is not a widget type").arg(name, widget.toString()));
                return {};
            }
            selectors << widget.toString() + attribute;
        }
        return selectors.join(", ");
    }

    void fail(const QString& why) {
        // Work may go on for a few steps after a failure, and what those steps report must not
        // hide the cause.
        if (error_.isEmpty()) {
            error_ = why;
        }
    }

    // "#RRGGBBAA" is the palette's form; a style sheet reads eight digits as #AARRGGBB, so the alpha
    // moves to the front.
    [[nodiscard]] static QString colorText(const QString& value) {
        const QString upper = value.toUpper();
        // Nine characters are '#' and eight digits: "#11223344" has alpha 44 and becomes
        // "#44112233". A six-digit colour is only put in upper case.
        return upper.size() == 9 ? '#' + upper.mid(7, 2) + upper.mid(1, 6) : upper;
    }

    // Replaces every @color/ and @skin/ reference in one property value.
    [[nodiscard]] QString resolve(const QString& value, const QString& where) {
        // A name may contain dots but not end in one, so in "@color/accent." the name is "accent"
        // and the last dot stays as text.
        static const QRegularExpression kReference("@([A-Za-z]+)/([A-Za-z0-9_.]*[A-Za-z0-9_])");
        QString out;
        qsizetype from = 0;
        auto match = kReference.globalMatch(value);
        while (match.hasNext()) {
            const QRegularExpressionMatch one = match.next();
            // Copies the plain text between the previous reference and this one. In "1px solid
            // @color/line" that is "1px solid ", followed by the colour.
            out += value.mid(from, one.capturedStart() - from);
            from = one.capturedEnd();
            const QString kind = one.captured(1);
            const QString name = one.captured(2);
            if (kind == "color") {
                if (!colors_.contains(name)) {
                    // The empty result may still be stored as a property by the caller;
                    // writeEntry() tests failed() before it writes a rule, so it never reaches the
                    // sheet.
                    fail(QStringLiteral("%1: unknown colour '%2'").arg(where, name));
                    return {};
                }
                out += colorText(colors_.value(name).toString());
            } else if (kind == "skin") {
                const QString path = skinImagePath(skins_, name);
                if (path.isEmpty()) {
                    fail(QStringLiteral("%1: '%2' is not an image skin").arg(where, name));
                    return {};
                }
                out += "url(" + path + ")";
            } else {
                fail(QStringLiteral("%1: unknown reference '@%2/'").arg(where, kind));
                return {};
            }
        }
        out += value.mid(from);
        // An '@' still here belongs to no complete reference, as in "@color/" without a name. It
        // follows that neither a property value nor an image name may contain a literal '@'.
        if (out.contains('@')) {
            fail(QStringLiteral("%1: malformed reference in '%2'").arg(where, value));
            return {};
        }
        return out;
    }

    // The properties one state of a drawn skin contributes.
    void skinProps(const QString& skinName, const char* state, tProps& props, const QString& where) {
        const QJsonValue skinValue = skins_.value(skinName);
        const QJsonObject skin = skinValue.toObject();
        // Image skins are refused too: an entry's "skin" key takes drawn skins only.
        if (!skinValue.isObject() || skin.value("kind").toString() != "rect") {
            fail(QStringLiteral("%1: '%2' is not a drawn skin").arg(where, skinName));
            return;
        }
        for (auto it = skin.begin(); it != skin.end(); ++it) {
            if (!kRectKeys.contains(it.key()) &&
                std::none_of(std::begin(kStates), std::end(kStates),
                             [&](const sState& s) { return it.key() == s.key; })) {
                fail(QStringLiteral("%1: skin '%2' has an unknown key '%3'").arg(where, skinName, it.key()));
                return;
            }
        }
        // A state the skin does not mention gives an empty object and so adds nothing, except in
        // the normal state, which writes a border in any case.
        const QJsonObject look = skin.value(state).toObject();
        const bool normal = qstrcmp(state, "normal") == 0;
        if (normal) {
            // The width belongs to the skin and is written in the normal state alone. Other states
            // change only the border's colour, so a control keeps its size when it is hovered or
            // pressed.
            const int width = skin.value("borderWidth").toInt(0);
            if (width <= 0) {
                props.emplace_back("border", "none");
            } else {
                // A border without a colour still takes up its width. With borderWidth 2 it
                // becomes "2px solid" and the palette's "transparent", which must then exist among
                // the colours.
                const QString color = look.value("border").toString("@color/transparent");
                props.emplace_back("border",
                                   QStringLiteral("%1px solid %2").arg(width).arg(resolve(color, where)));
            }
            if (skin.contains("radius")) {
                props.emplace_back("border-radius", QStringLiteral("%1px").arg(skin.value("radius").toInt()));
            }
        } else if (look.contains("border")) {
            props.emplace_back("border-color", resolve(look.value("border").toString(), where));
        }
        if (look.contains("face")) {
            props.emplace_back("background-color", resolve(look.value("face").toString(), where));
        }
        // Unknown keys are an error, so a misspelt "face" is reported and not silently dropped.
        for (auto it = look.begin(); it != look.end(); ++it) {
            if (it.key() != "face" && it.key() != "border") {
                fail(QStringLiteral("%1: skin '%2' %3 has an unknown key '%4'")
                         .arg(where, skinName, state, it.key()));
            }
        }
    }

    void writeEntry(const QString& selector, const QJsonObject& entry, const QString& where) {
        // Checks every key before the first rule is written, so a misspelt state name fails the
        // build.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (!kEntryKeys.contains(it.key()) &&
                std::none_of(std::begin(kStates), std::end(kStates),
                             [&](const sState& s) { return it.key() == s.key; })) {
                fail(QStringLiteral("%1: unknown key '%2'").arg(where, it.key()));
                return;
            }
        }
        const QString skin = entry.value("skin").toString();
        for (const sState& state : kStates) {
            tProps props;
            // The skin's properties go in first, so that setProp() below lets the entry's own
            // values replace them.
            if (!skin.isEmpty()) {
                skinProps(skin, state.key, props, where);
            }
            const QJsonObject own = entry.value(state.key).toObject();
            // Keys come in alphabetical order, which puts the shorthand "border" before
            // "border-color"; the other way round the shorthand would reset the colour.
            for (auto it = own.begin(); it != own.end(); ++it) {
                // Numbers are refused as well: a length is written as text with its unit, such as
                // "4px".
                if (!it.value().isString()) {
                    fail(QStringLiteral("%1: '%2' is not text").arg(where, it.key()));
                    break;
                }
                setProp(props, it.key(), resolve(it.value().toString(), where));
            }
            // Tested after the whole state is gathered, because skinProps() and resolve() report
            // failure only through error_.
            if (failed()) {
                return;
            }
            if (props.empty()) {
                continue;
            }
            QStringList parts;
            for (const auto& [name, value] : props) {
                parts << name + ": " + value + ";";
            }
            // A selector list takes the state on each of its selectors.
            QStringList selectors = selector.split(',');
            for (QString& one : selectors) {
                one = one.trimmed() + state.pseudo;
            }
            sheet_ += selectors.join(", ") + " { " + parts.join(' ') + " }\n";
        }
    }

    // References to the caller's objects, which must outlive the builder; buildStyleSheet() keeps
    // it on its own stack.
    const QJsonObject& colors_;
    const QJsonObject& skins_;
    QString sheet_;
    QString error_;
};

} // namespace

namespace {

// Writes what follows the font rule; a builder that has already failed writes nothing.
sStyleSheet finishSheet(cBuilder& builder, const QJsonObject& classes) {
    if (!builder.failed()) {
        builder.writeSkins();
    }
    if (!builder.failed()) {
        builder.writeClasses(classes.value("classes").toObject());
    }
    if (!builder.failed()) {
        builder.writeControls(classes.value("controls").toArray());
    }
    if (builder.failed()) {
        return {QString(), builder.error()};
    }
    return {builder.sheet(), QString()};
}

} // namespace

QString fontRule(const QStringList& families, int size) {
    if (families.isEmpty() || size <= 0) {
        return {};
    }
    QStringList names;
    for (const QString& name : families) {
        // Generic families are keywords; real ones are quoted so names with spaces stay whole.
        names << (name == "sans-serif" || name == "serif" || name == "monospace" ? name : '"' + name + '"');
    }
    return QStringLiteral("* { font-family: %1; font-size: %2px; }\n").arg(names.join(", ")).arg(size);
}

sStyleSheet buildStyleSheet(const QJsonObject& colors, const QJsonObject& skins, const QJsonObject& classes) {
    cBuilder builder(colors, skins);
    builder.checkColors();
    if (!builder.failed()) {
        builder.writeFont(classes.value("font").toObject());
    }
    return finishSheet(builder, classes);
}

sStyleSheet buildStyleRules(const QJsonObject& colors, const QJsonObject& skins, const QJsonObject& classes) {
    cBuilder builder(colors, skins);
    builder.checkColors();
    return finishSheet(builder, classes);
}

// On success only out is written, on failure only error, so a caller's object is left as it was
// when a file cannot be used.
bool loadValues(const QString& name, QJsonObject& out, QString& error) {
    QFile file(QString::fromLatin1(kValuesPrefix) + name + ".json");
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.fileName() + ": " + file.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    // A file holding a JSON array parses without error but is refused as well, since the callers
    // look values up by key.
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("%1: not a JSON object (%2 at %3)")
                    .arg(file.fileName(), parse.errorString())
                    .arg(parse.offset);
        return false;
    }
    out = document.object();
    return true;
}

sStyleSheet loadStyleSheet() {
    QJsonObject colors;
    QJsonObject skins;
    QJsonObject classes;
    QString error;
    // Stops at the first file that fails, so the error tells of that one and the later files are
    // not read.
    if (!loadValues("colors", colors, error) || !loadValues("skins", skins, error) ||
        !loadValues("classes", classes, error)) {
        return {QString(), error};
    }
    return buildStyleSheet(colors, skins, classes);
}

QString skinImagePath(const QJsonObject& skins, const QString& skin) {
    const QJsonObject entry = skins.value(skin).toObject();
    const QString image = entry.value("image").toString();
    // An unknown skin name reads as an empty object and ends here too. The empty result is how
    // resolve() learns that a name is no image skin.
    if (entry.value("kind").toString() != "image" || image.isEmpty()) {
        return {};
    }
#if defined(QV_UI_PNG_IMAGES)
    // This build has no SVG renderer: it carries PNGs rendered from the SVGs when it was built.
    if (image.endsWith(QLatin1String(".svg")))
        return QString::fromLatin1(kImagesPrefix) + image.chopped(4) + QLatin1String(".png");
#endif
    return QString::fromLatin1(kImagesPrefix) + image;
}

} // namespace qv::ui
