/*
 * Checks that the JSON values become a style sheet Qt accepts and that widgets, layouts and icons
 * find what they name in it. Shipped values come from resources through one helper, small
 * hand-written ones through another, and the resulting sheet is examined as text, parsed by Qt or
 * drawn into an image. Other tests compare names across sources: skins against image files, the
 * demo catalogue's icon keys against skins, and layout files against classes, skins and widget
 * types. The tests don't depend on each other's order; the one shared variable, the list of
 * captured Qt messages, is cleared before its use.
 */
#include "ui/toolkit/style_sheet.h"

#include "setup/vendor.h"
#include "ui/built_look.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#if !defined(QV_UI_PNG_IMAGES)
#include <QSvgRenderer>
#endif
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <memory>

// Needs the interface's resources (":/values", ":/images") registered and a QApplication, as the UI test
// binary's main provides; QV_SOURCE_DIR names the source tree for the layouts and the demo catalogue.

namespace {

using qv::ui::buildStyleSheet;
using qv::ui::loadStyleSheet;
using qv::ui::loadValues;
using qv::ui::skinImagePath;

// A failed load is reported but doesn't stop the caller, since a function returning a value can't
// use a fatal assertion. Callers that loop over the result should check that it isn't empty first,
// or the loop passes without testing anything.
QJsonObject values(const char* name) {
    QJsonObject out;
    QString error;
    EXPECT_TRUE(loadValues(QString::fromLatin1(name), out, error)) << error.toStdString();
    return out;
}

// Malformed JSON gives an empty object without a report, so a typo in a literal below shows up as
// missing entries, not as a parse error.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The path is joined by the compiler, so QV_SOURCE_DIR must expand to a plain string literal.
QString sourceFile(const QString& relative) {
    return QStringLiteral(QV_SOURCE_DIR "/") + relative;
}

// A file that can't be opened fails the test but still returns empty bytes, and the caller goes on
// with an empty document.
QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Everything Qt says while a style sheet is parsed and applied.
QStringList gMessages;
// Qt takes a plain function pointer as its message handler, which can't carry state; that is why
// the messages go to a global. The severity is ignored, so even a debug message counts.
void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    gMessages << message;
}

TEST(StyleSheetTest, ShippedValuesMakeASheetQtReadsWithEveryClassAndSkinSelected) {
    const qv::ui::sStyleSheet made = loadStyleSheet();
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    // References are written as @color/name or @skin/name, so a single '@' anywhere means one was
    // copied through unchanged. This also rules out an image address with a scale suffix such as
    // @2x.
    EXPECT_FALSE(made.sheet.contains('@')) << "an unresolved reference is left";

    // The values file nests the classes under a key of the same name, beside the font. An empty
    // object here would let the loop below pass without checking a class.
    const QJsonObject classes = values("classes").value("classes").toObject();
    ASSERT_FALSE(classes.isEmpty());
    for (const QString& name : classes.keys()) {
        // The space and brace right after the bracket demand the rule for the normal state: a
        // sheet with only [class="btn.primary"]:hover would not satisfy it.
        EXPECT_TRUE(made.sheet.contains(QStringLiteral("[class=\"%1\"] {").arg(name))) << name.toStdString();
    }
    const QJsonObject skins = values("skins");
    for (auto it = skins.begin(); it != skins.end(); ++it) {
        // Only drawn skins get a selector of their own. Image skins are reached by reference from
        // other entries, and their files are checked in a later test.
        if (it.value().toObject().value("kind").toString() == "rect") {
            EXPECT_TRUE(made.sheet.contains(QStringLiteral("*[skin=\"%1\"]").arg(it.key())))
                << it.key().toStdString();
        }
    }
    // Whatever stands between the parentheses is taken as a path as it is, so an address in quotes
    // would fail the check. QFile understands the ":/" resource form.
    for (const QRegularExpressionMatch& url :
         QRegularExpression("url\\(([^)]*)\\)").globalMatch(made.sheet)) {
        EXPECT_TRUE(QFile::exists(url.captured(1))) << url.captured(1).toStdString();
    }
    EXPECT_TRUE(made.sheet.contains("\"Noto Sans CJK SC\"")) << "the CJK fallback font is missing";

    // Qt reports a sheet it cannot parse only as a warning when a widget is polished with it.
    gMessages.clear();
    // The handler is installed before the sheet is set, so messages from both setting and
    // polishing are caught. It is process-wide, and the previous one must go back before the
    // expectation below, or later tests' messages would end up in the list.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QWidget window;
    window.setStyleSheet(made.sheet);
    QPushButton button(&window);
    // Polishing normally waits until a widget is shown; forcing it makes Qt parse and apply the
    // sheet without a visible window.
    button.ensurePolished();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join('\n').toStdString();
}

// The language look puts a font rule of its own families before the rules, so the whole sheet must be
// exactly that font rule followed by the rules, for the shipped values and for a reordered family list.
TEST(StyleSheetTest, TheSheetIsItsFontRuleFollowedByTheRules) {
    const QJsonObject colors = values("colors");
    const QJsonObject skins = values("skins");
    QJsonObject classes = values("classes");
    // Made once, before the family list is changed. Comparing both rounds with this same text
    // shows that the rules don't depend on the font.
    const qv::ui::sStyleSheet rules = qv::ui::buildStyleRules(colors, skins, classes);
    ASSERT_TRUE(rules.ok()) << rules.error.toStdString();
    EXPECT_FALSE(rules.sheet.contains(QStringLiteral("font-family"))) << "the rules name a font themselves";
    QJsonObject font = classes.value("font").toObject();
    const int size = font.value("size").toInt();
    QStringList families;
    for (const QJsonValue& family : font.value("families").toArray())
        families << family.toString();
    ASSERT_FALSE(families.isEmpty());
    // Round 0 uses the shipped order, round 1 the reversed one: families A, B, C are tried as A,
    // B, C and then as C, B, A.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(families.join(", ").toStdString());
        // JSON objects are values, so font is a copy. The changed list must be put into font, and
        // font back into classes, before the sheet builder can see it.
        font.insert("families", QJsonArray::fromStringList(families));
        classes.insert("font", font);
        const qv::ui::sStyleSheet whole = buildStyleSheet(colors, skins, classes);
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        EXPECT_EQ(qv::ui::fontRule(families, size) + rules.sheet, whole.sheet);
        std::reverse(families.begin(), families.end());
    }
    // Without a family, or with a size of 0, there is no font rule at all, rather than one with an
    // empty or zero declaration.
    EXPECT_TRUE(qv::ui::fontRule({}, size).isEmpty());
    EXPECT_TRUE(qv::ui::fontRule({QStringLiteral("A")}, 0).isEmpty());
}

#if defined(QV_BUILT_LOOK)
// The rules the build compiled in are the ones the shipped values make, character for character.
TEST(StyleSheetTest, TheBuiltLookIsWhatTheShippedValuesMake) {
    const QJsonObject classes = values("classes");
    const qv::ui::sStyleSheet rules = qv::ui::buildStyleRules(values("colors"), values("skins"), classes);
    ASSERT_TRUE(rules.ok()) << rules.error.toStdString();
    // The comparison is exact, so a compiled copy that lags behind the values, even by a space,
    // fails here. The font is compared separately because the rules don't contain it.
    EXPECT_EQ(qv::ui::builtStyleRules(), rules.sheet);
    EXPECT_EQ(qv::ui::builtFont(), classes.value("font").toObject());
}
#endif

// Keyboard users see where they are: a focused list and a focused primary button draw the focus colour.
TEST(StyleSheetTest, FocusIsDrawnOnListsAndPrimaryButtons) {
    const qv::ui::sStyleSheet made = loadStyleSheet();
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    // The builder writes colours in upper case whatever the palette uses, and the search below is
    // case-sensitive.
    const QString focus = values("colors").value("focusBorder").toString().toUpper();
    ASSERT_FALSE(focus.isEmpty());
    for (const QString& selector :
         {QStringLiteral("cListView:focus"), QStringLiteral("[class=\"btn.primary\"]:focus")}) {
        // The pattern stays inside one rule: from the selector over the rest of the selector list
        // to the opening brace, then to the colour before the closing brace. Without these limits
        // a focus colour in some later rule would satisfy it. Escaping is needed because the
        // selector's brackets and dots mean something else in a pattern.
        const QRegularExpression rule(QRegularExpression::escape(selector) + "[^{]*\\{[^}]*" +
                                      QRegularExpression::escape(focus));
        EXPECT_TRUE(made.sheet.contains(rule)) << selector.toStdString();
    }
}

// The selectors really pick widgets by their dynamic "class" and "skin" properties: the colour drawn at
// the middle of a styled widget is the palette's.
TEST(StyleSheetTest, WidgetsTakeTheirLookFromClassAndSkinProperties) {
    const qv::ui::sStyleSheet made = loadStyleSheet();
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    const QJsonObject colors = values("colors");
    struct sCase {
        const char* property;
        const char* value;
        bool enabled;
        const char* color;
    };
    // Each row names the property, its value, the enabled state and the palette key expected at
    // the centre. The second row covers the disabled state, which must win over the normal face of
    // the same class.
    const sCase cases[] = {
        {"class", "btn.primary", true, "brand"},        {"class", "btn.primary", false, "brandDisable"},
        {"class", "btn.default", true, "bgWindow"},     {"class", "btn.danger", true, "dangerBtn"},
        {"skin", "msgbox.icon.warn", true, "warnText"}, {"skin", "msgbox.icon.error", true, "dangerBtn"},
        {"class", "ui.divider", true, "divider"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.property) + "=" + c.value);
        QWidget window;
        window.setStyleSheet(made.sheet);
        auto* widget = new QPushButton(&window);
        // The property is set before the widget is first drawn. Qt evaluates property selectors
        // when it polishes a widget, so a later change would need a repolish to show.
        widget->setProperty(c.property, QString::fromLatin1(c.value));
        widget->setEnabled(c.enabled);
        widget->setGeometry(0, 0, 40, 40);
        window.resize(40, 40);
        const QImage image = widget->grab().toImage();
        // The centre is computed from the image's own size, not from the 40 units of the widget,
        // so it holds on a scaled display too. The button has no text that could cover its face
        // there. HexRgb leaves out alpha, so these palette entries must be six-digit colours.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2)
                      .name(QColor::HexRgb)
                      .toUpper()
                      .toStdString(),
                  colors.value(c.color).toString().toUpper().toStdString());
    }
}

TEST(StyleSheetTest, BrokenValuesFailWithTheirReason) {
    // These colours and skins are valid, so in most rows the one mistake lies in the classes text;
    // the rows with badColors, badSkin or typoSkin replace one of them instead.
    const QJsonObject colors = parse(R"({"brand": "#006D70", "clear": "#00000000"})");
    const QJsonObject skins = parse(R"({
        "card": {"kind": "rect", "radius": 8, "borderWidth": 1, "normal": {"face": "@color/brand", "border": "@color/brand"}},
        "arrow": {"kind": "image", "image": "drop_arrow.svg"}})");
    struct sCase {
        const char* what;
        QJsonObject colors;
        QJsonObject skins;
        const char* classes;
        // A fragment the error must contain, chosen to point at the mistake. For "@color/brandx"
        // it is "brandx", so a message that merely mentions the valid "brand" doesn't pass.
        const char* reason;
    };
    const QJsonObject badColors = parse(R"({"brand": "#06D7"})");
    const QJsonObject badSkin = parse(R"({"card": {"kind": "rect", "normal": {"face": "@color/nope"}}})");
    const QJsonObject typoSkin = parse(R"({"card": {"kind": "rect", "hovr": {"face": "@color/brand"}}})");
    const sCase cases[] = {
        {"unknown colour in a class", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "classes": {"x": {"normal": {"color": "@color/brandx"}}}})",
         "brandx"},
        {"unknown colour in a skin", colors, badSkin, R"({"font": {"families": ["A"], "size": 13}})", "nope"},
        {"unknown skin in a class", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "classes": {"x": {"skin": "cardx"}}})", "cardx"},
        {"image reference to a drawn skin", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "controls": [{"selector": "QComboBox::down-arrow",
             "normal": {"image": "@skin/card"}}]})",
         "card"},
        {"reference of an unknown kind", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "classes": {"x": {"normal": {"color": "@colour/brand"}}}})",
         "colour"},
        {"misspelt state", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "classes": {"x": {"hovr": {"color": "@color/brand"}}}})",
         "hovr"},
        {"misspelt skin state", colors, typoSkin, R"({"font": {"families": ["A"], "size": 13}})", "hovr"},
        {"colour not in #RRGGBB form", badColors, skins, R"({"font": {"families": ["A"], "size": 13}})",
         "brand"},
        {"control without a selector", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "controls": [{"normal": {"color": "@color/brand"}}]})",
         "selector"},
        {"no font", colors, skins, R"({"classes": {}})", "font"},
        {"widget type that is no name", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "classes": {"x": {"widgets": ["QLabel {"]}}})",
         "QLabel {"},
        {"widgets on a control", colors, skins,
         R"({"font": {"families": ["A"], "size": 13}, "controls": [{"selector": "QLabel", "widgets": ["QLabel"],
             "normal": {"color": "@color/brand"}}]})",
         "widgets"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        const qv::ui::sStyleSheet made = buildStyleSheet(c.colors, c.skins, parse(c.classes));
        EXPECT_FALSE(made.ok());
        // A failed build hands out no partial sheet, so a caller that ignores the error can't
        // apply half a look.
        EXPECT_TRUE(made.sheet.isEmpty());
        EXPECT_TRUE(made.error.contains(QString::fromLatin1(c.reason))) << made.error.toStdString();
    }
}

TEST(StyleSheetTest, ReferencesBecomeStyleSheetValues) {
    // The clear colour is red 11, green 22, blue 33, alpha 44; moving alpha to the front gives
    // #44112233. The brand colour has no alpha, so its digits keep their order and only change to
    // upper case.
    const QJsonObject colors = parse(R"({"brand": "#006d70", "clear": "#11223344"})");
    const QJsonObject skins = parse(R"({"arrow": {"kind": "image", "image": "drop_arrow.svg"},
        "field": {"kind": "rect", "radius": 6, "borderWidth": 1,
                  "normal": {"face": "@color/clear", "border": "@color/brand"}, "hover": {"border": "@color/clear"}}})");
    // The control takes a skin and also sets its own border, which puts the two in conflict. Its
    // selector is a list of two types, and of the two classes one names widget types and the other
    // doesn't, so each way of forming a selector occurs once.
    const qv::ui::sStyleSheet made = buildStyleSheet(colors, skins, parse(R"({
        "font": {"families": ["Microsoft YaHei", "sans-serif"], "size": 13},
        "classes": {"typed": {"widgets": ["QLabel", "QPushButton"], "hover": {"color": "@color/brand"}},
                    "any": {"normal": {"color": "@color/brand"}}},
        "controls": [{"selector": "QComboBox, QSpinBox", "skin": "field",
                      "normal": {"border": "2px solid @color/brand", "image": "@skin/arrow"}}]})"));
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    const QString sheet = made.sheet;
    // Eight digits are the palette's RRGGBBAA; a style sheet would read them as AARRGGBB.
    EXPECT_TRUE(sheet.contains("background-color: #44112233;")) << sheet.toStdString();
    // A named family is quoted, while the generic sans-serif must stay bare: in quotes it would be
    // looked up as a font of that name.
    EXPECT_TRUE(sheet.contains("font-family: \"Microsoft YaHei\", sans-serif; font-size: 13px;"))
        << sheet.toStdString();
    // The entry's own border wins over its skin's; the image skin becomes a resource address.
    EXPECT_TRUE(sheet.contains("border: 2px solid #006D70;")) << sheet.toStdString();
    // (A build without an SVG renderer names the PNG rendered from it.)
    EXPECT_TRUE(sheet.contains(QStringLiteral("image: url(%1);").arg(skinImagePath(skins, "arrow"))))
        << sheet.toStdString();
    // The path is compared up to the dot only, because the extension depends on the build. This
    // also pins the folder, which the comparison above takes from the function under test.
    EXPECT_TRUE(skinImagePath(skins, "arrow").startsWith(":/images/drop_arrow.")) << sheet.toStdString();
    // A state is added to every selector of a list, not only the last.
    EXPECT_TRUE(sheet.contains("QComboBox:hover, QSpinBox:hover { border-color: #44112233; }"))
        << sheet.toStdString();
    // A class is selected through the widget types it names, or on any widget when it names none.
    EXPECT_TRUE(sheet.contains(
        "QLabel[class=\"typed\"]:hover, QPushButton[class=\"typed\"]:hover { color: #006D70; }"))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("*[class=\"any\"] { color: #006D70; }")) << sheet.toStdString();
}

TEST(StyleSheetTest, EveryImageIsAValidSvgAndEveryImageSkinHasOne) {
    const QStringList files = QDir(QString::fromLatin1(qv::ui::kImagesPrefix)).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
#if defined(QV_UI_PNG_IMAGES)
        // This build draws PNGs rendered from each SVG at build time, at five scales.
        if (!file.endsWith(".svg"))
            continue;
        for (const char* scale : {"", "@1.25x", "@1.5x", "@2x", "@3x"}) {
            const QString png = QString::fromLatin1(qv::ui::kImagesPrefix) + file.chopped(4) + scale + ".png";
            EXPECT_FALSE(QImage(png).isNull()) << png.toStdString();
        }
#else
        EXPECT_TRUE(file.endsWith(".svg")) << file.toStdString();
        QSvgRenderer renderer(QString::fromLatin1(qv::ui::kImagesPrefix) + file);
        EXPECT_TRUE(renderer.isValid()) << file.toStdString();
        // A valid SVG may still have no size of its own, and an image with an empty default size
        // would have nothing to be drawn at.
        EXPECT_FALSE(renderer.defaultSize().isEmpty()) << file.toStdString();
#endif
    }
    const QJsonObject skins = values("skins");
    for (auto it = skins.begin(); it != skins.end(); ++it) {
        if (it.value().toObject().value("kind").toString() == "image") {
            // The path comes from the same function the sheet builder's result is compared with
            // above, so the file checked is the one this build uses, SVG or PNG.
            const QString path = skinImagePath(skins, it.key());
            EXPECT_TRUE(QFile::exists(path)) << it.key().toStdString() << " -> " << path.toStdString();
        }
    }
    // A name without an image gives an empty path instead of an error. The catalogue test below
    // relies on this to recognise a missing icon.
    EXPECT_TRUE(skinImagePath(skins, "ui.card").isEmpty());
    EXPECT_TRUE(skinImagePath(skins, "qvskin.nothing").isEmpty());
}

// The lists build skin names from the icon keys the server sends: "qvskin.<key>_48" and "_32" for a
// product, "qvskin.<key>" for a plug-in row; every key of the demo catalogue must have its images.
TEST(StyleSheetTest, EveryIconKeyOfTheDemoCatalogueHasItsImages) {
    const QJsonObject skins = values("skins");
    const QDir products(sourceFile("demo/catalogue/products"));
    const QStringList files = products.entryList({"*.json"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QJsonObject product = QJsonDocument::fromJson(readAll(products.filePath(file))).object();
        const QString key = product.value("icon").toString();
        for (const char* size : {"_48", "_32"}) {
            // For an icon key K, both qvskin.K_48 and qvskin.K_32 must resolve. A non-empty path
            // is enough here, since the test above checks that each image skin's file exists.
            EXPECT_FALSE(skinImagePath(skins, "qvskin." + key + size).isEmpty())
                << file.toStdString() << size;
        }
        for (const QJsonValue& plugin : product.value("plugins").toArray()) {
            const QString pluginKey = plugin.toObject().value("icon").toString();
            EXPECT_FALSE(skinImagePath(skins, "qvskin." + pluginKey).isEmpty())
                << file.toStdString() << " " << pluginKey.toStdString();
        }
    }
    // These keys are checked whether or not the catalogue names them, and only in the plain form
    // without a size suffix.
    for (const char* key : {"su2017", "su2021", "3dsmax", "blender", "log", "folder", "vanta", "tessel"}) {
        EXPECT_FALSE(skinImagePath(skins, QStringLiteral("qvskin.") + key).isEmpty()) << key;
    }
}

// The Qt widget types the layouts are made of, for what they derive from.
const QMetaObject* qtWidgetType(const QString& name) {
    // Looked up by exact class name. A layout using another Qt type gets null, which the caller
    // turns into a failure, so such a type has to be added here.
    static const QMetaObject* const kTypes[] = {
        &QWidget::staticMetaObject,      &QDialog::staticMetaObject,
        &QLabel::staticMetaObject,       &QPushButton::staticMetaObject,
        &QTextBrowser::staticMetaObject, &QComboBox::staticMetaObject,
        &QSplitter::staticMetaObject,    &QAbstractScrollArea::staticMetaObject,
    };
    for (const QMetaObject* type : kTypes)
        if (name == QLatin1String(type->className()))
            return type;
    return nullptr;
}

// A class or skin named in a layout that the values do not define leaves its widget unstyled, silently;
// so does a class on a widget of a type the class does not name (a custom widget counts as the Qt type it
// extends).
TEST(StyleSheetTest, EveryClassAndSkinALayoutNamesIsDefinedForItsWidgetsType) {
    const QJsonObject classes = values("classes").value("classes").toObject();
    const QJsonObject skins = values("skins");
    const QDir layouts(sourceFile("res/layout"));
    const QStringList files = layouts.entryList({"*.ui"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    // Captures the widget's type, then "class" or "skin", then the name. The lookahead stops the
    // search at the next widget: without it, a plain container before a styled label would be
    // matched with the label's class. stdset="0" marks a dynamic property, the kind the sheet's
    // selectors read.
    const QRegularExpression named(
        "<widget class=\"([A-Za-z_0-9]+)\"[^>]*>(?:(?!<widget )[\\s\\S])*?"
        "<property name=\"(class|skin)\" stdset=\"0\">\\s*<string[^>]*>([^<]*)</string>");
    // Matches the layout's declarations of custom widgets, where the type's name is directly
    // followed by the type it extends.
    const QRegularExpression extends("<class>([A-Za-z_0-9]+)</class>\\s*<extends>([A-Za-z_0-9]+)</extends>");
    for (const QString& file : files) {
        const QString text = QString::fromUtf8(readAll(layouts.filePath(file)));
        // Filled in a pass of its own, because a layout lists its custom widgets after the widget
        // tree that uses them.
        QHash<QString, QString> base;
        for (const QRegularExpressionMatch& match : extends.globalMatch(text))
            base.insert(match.captured(1), match.captured(2));
        for (const QRegularExpressionMatch& match : named.globalMatch(text)) {
            const QString type = match.captured(1);
            const QString name = match.captured(3);
            const bool isClass = match.captured(2) == "class";
            SCOPED_TRACE(file.toStdString() + ": " + type.toStdString() + " " +
                         match.captured(2).toStdString() + " " + name.toStdString());
            EXPECT_TRUE((isClass ? classes : skins).contains(name));
            // Skin rules select any widget, so a skin has no type to agree with.
            if (!isClass)
                continue;
            const QJsonArray widgets = classes.value(name).toObject().value("widgets").toArray();
            // A Qt type stands for itself. A custom type is replaced by the one it extends, in a
            // single step, so a custom type built on another custom type would fail the null check
            // below.
            const QString qtType = base.value(type, type);
            const QMetaObject* meta = qtWidgetType(qtType);
            ASSERT_NE(meta, nullptr) << qtType.toStdString() << " is missing from the test's types";
            // A class without widget types applies to any widget. An undefined class also gives an
            // empty list here, so it is reported once, by the check above.
            EXPECT_TRUE(widgets.isEmpty() ||
                        std::any_of(widgets.begin(), widgets.end(), [&](const QJsonValue& w) {
                            // A type selector also matches derived types, so the walk goes up the
                            // base classes: a QLabel satisfies a class that names QLabel, QFrame
                            // or QWidget, but not one that names QPushButton.
                            for (const QMetaObject* m = meta; m; m = m->superClass())
                                if (w.toString() == QLatin1String(m->className()))
                                    return true;
                            return false;
                        }));
        }
    }
}

TEST(StyleSheetTest, MoreInformationAddressIsAnHttpsPageOnTheVendorsWebHost) {
    // The address in the string values and the host constant in the code are separate copies, so
    // changing the host means changing both.
    const QUrl address(values("strings").value("moreInfoUrl").toString());
    EXPECT_EQ(address.scheme(), "https");
    EXPECT_EQ(address.host(), QString::fromLatin1(kVendorWebHost));
    EXPECT_EQ(address.path(), "/course/index.html");
}

} // namespace
