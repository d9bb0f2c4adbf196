// The English face: which locale chooses it, that its texts are complete and keep the
// Japanese texts' format fields, that the CSV file stays Japanese, and that every English text
// fits its control. The windows are also saved as pictures for a person to look at.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "engine/ListExport.h"
#include "engine/UiTextTable.h"
#include "map/CGoogleMapDlg2.h"
#include "map/CGoogleMapDlgWrap.h"
#include "map/MapPageLanguage.h"
#include "map/MapTestSupport.h"
#include "settings/CSettingDlg.h"
#include "shell/UiQText.h"
#include "shell/UserLanguage.h"
#include "skin/CMsgBox.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinCheckButton.h"
#include "skin/SkinArtwork.h"
#include "skin/SkinPictures.h"
#include "sources/CSourceOpenDlg.h"
#include "update/CUpdateDialog.h"
#include "views/CInfoDlg.h"
#include "views/CObdDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>

namespace kestrel {
namespace {

// Sets the locale variables for the object's life and puts them back afterwards.
class LocaleVariables {
  public:
    // Keeps each variable's old value, or the fact that it was unset, before setting the new ones,
    // so the destructor can tell an empty variable from an absent one.
    LocaleVariables(const char* all, const char* messages, const char* lang) {
        for (size_t i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        Set("LC_ALL", all);
        Set("LC_MESSAGES", messages);
        Set("LANG", lang);
    }
    // Restores or unsets each variable as it was, then puts LanguageRow back to 0, because several
    // tests set that global row directly.
    ~LocaleVariables() {
        for (size_t i = 0; i < 3; ++i)
            Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        // LanguageRow is set to 0 whatever it was before the object was made.
        LanguageRow = 0;
    }

  private:
    // A null value unsets the variable; any other value, the empty string included, is set with
    // overwrite.
    static void Set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Same order as the constructor's Set calls, so saved_[i] belongs to kNames[i].
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

// The name mapping ignores case ("EN_au") and anything after the language code (region, codeset,
// @modifier). "eng" is not "en", and C, POSIX, other languages and the empty name all give 0.
TEST(EnglishFace, TheFirstSetLocaleVariableChoosesTheRow) {
    const std::pair<const char*, int> names[] = {
        {"en_US.UTF-8", 1033},
        {"en_GB@euro", 1033},
        {"en", 1033},
        {"EN_au", 1033},
        {"ja_JP.UTF-8", 1041},
        {"C", 0},
        {"C.UTF-8", 0},
        {"POSIX", 0},
        {"de_DE.UTF-8", 0},
        {"eng", 0},
        {"", 0},
    };
    // Each name is printed on failure, so a broken case is named.
    for (const auto& [name, id] : names)
        EXPECT_EQ(UserLanguage::IdOfLocaleName(name), id) << name;

    // The precedence under test is LC_ALL over LC_MESSAGES over LANG, with an empty variable
    // counting as unset. A first set variable whose id is 0, such as "C", still decides and gives
    // row 0; no variable at all also gives row 0.
    const struct {
        const char* All;
        const char* Messages;
        const char* Lang;
        int Row;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", 1},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", 0},
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", 1},
        {"", "", "en_US.UTF-8", 1}, // empty variables are not set
        {"C", nullptr, "en_US.UTF-8", 0},
        {nullptr, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        const LocaleVariables locale(c.All, c.Messages, c.Lang);
        // RowForLanguage turns the id into a table row: in these cases 1033 gives row 1, and 1041
        // and 0 give row 0.
        EXPECT_EQ(UiTextTable::RowForLanguage(UserLanguage::DefaultId()), c.Row)
            << (c.All ? c.All : "-") << " " << (c.Messages ? c.Messages : "-") << " "
            << (c.Lang ? c.Lang : "-");
    }
}

// The printf fields of a text, in order.
std::string FieldsOf(std::string_view text) {
    // Matches a conversion with optional flags, width, precision and an h, l or ll size. "%%"
    // matches too, so a literal percent sign must also appear in both texts. Example: "%d of
    // %5.2lf%%" gives "%d%5.2lf%%".
    static const std::regex field("%[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h)?[diouxXsScfegp%]");
    std::string fields;
    // The regex iterator runs over std::string iterators, so the view is copied first.
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), field); it != std::sregex_iterator();
         ++it) {
        fields += it->str();
    }
    return fields;
}

TEST(EnglishFace, EveryTextIsThereWithTheSameFieldsAndLineBreaks) {
    // Row 0 is Japanese and row 1 English. Slots 0 to 152 are compared; slot 153 is checked after
    // the loop to be empty in row 1.
    for (int slot = 0; slot < 153; ++slot) {
        const std::string_view ja = UiTextTable::Text(0, slot);
        const std::string_view en = UiTextTable::Text(1, slot);
        // A missing English text shows up here as an empty view.
        EXPECT_FALSE(en.empty()) << slot;
        EXPECT_EQ(FieldsOf(en), FieldsOf(ja)) << slot;
        // Counts CRLF pairs, stepping past each one; a lone "\n" is not counted, so both texts
        // must break lines the same way.
        const auto breaks = [](std::string_view t) {
            size_t n = 0;
            for (size_t at = t.find("\r\n"); at != std::string_view::npos;
                 at = t.find("\r\n", at + 2))
                ++n;
            return n;
        };
        EXPECT_EQ(breaks(en), breaks(ja)) << slot;
        // No kana or kanji left behind (the fonts' face name is meant to stay): their UTF-8
        // lead bytes are 0xE3..0xE9.
        if (slot != 113) {
            const bool japanese = std::any_of(en.begin(), en.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b >= 0xE3 && b <= 0xE9;
            });
            EXPECT_FALSE(japanese) << slot << " " << en;
        }
    }
    EXPECT_EQ(UiTextTable::Text(1, 113), UiTextTable::Text(0, 113));
    EXPECT_TRUE(UiTextTable::Text(1, 153).empty());
}

TEST(EnglishFace, TheCsvFileKeepsItsJapaneseTexts) {
    // The header line is built under both rows; equal results show it does not follow LanguageRow.
    // The row is put back to 0 for the tests after this one.
    LanguageRow = 0;
    const std::string japanese = CsvHeaderLine();
    LanguageRow = 1;
    EXPECT_EQ(CsvHeaderLine(), japanese);
    LanguageRow = 0;
}

QString ShotPath(const QString& name) {
    // The folder is made on each call, so whichever shot comes first finds it; mkpath also
    // succeeds when the folder already exists.
    QDir().mkpath(QStringLiteral(KESTREL_SCREENSHOT_DIR));
    return QStringLiteral(KESTREL_SCREENSHOT_DIR "/%1.png").arg(name);
}

// Texts of `root`'s controls that do not fit the control at its fixed size.
QStringList Overflows(const QWidget* root) {
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        const QFontMetrics metrics(w->font());
        QStringList lines;
        // The width the text must fit in; each kind of button takes a fixed allowance off it
        // before the text's advance is compared.
        int room = w->width();
        if (const auto* check = qobject_cast<const CSkinCheckButton*>(w)) {
            lines << check->text();
            room -= 16;
        } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
            lines << radio->text();
            room -= 20;
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            lines << button->text();
            room -= 8;
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            lines << group->title();
            room -= 16;
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            // Wrapped and rich-text labels are skipped, since their text is not laid out as plain
            // lines.
            if (label->wordWrap() || label->textFormat() == Qt::RichText)
                continue;
            lines = label->text().split(QLatin1Char('\n'));
            // A plain label is checked both ways: its lines must fit its height at the font's line
            // spacing, and each line must fit its width. Example: three lines at 15 px spacing
            // need 45 px, so a 40 px high label is reported.
            if (lines.size() * metrics.lineSpacing() > label->height())
                out << QStringLiteral("%1: %2 lines").arg(w->objectName()).arg(lines.size());
        }
        // Empty lines are skipped; each line wider than the room adds one entry naming the widget
        // by its objectName.
        for (const QString& line : lines) {
            if (!line.isEmpty() && metrics.horizontalAdvance(line) > room)
                out << QStringLiteral("%1: \"%2\"").arg(w->objectName(), line);
        }
    }
    // Check buttons take the width of their text: side by side, one text must not run into
    // the next button.
    const auto checks = root->findChildren<CSkinCheckButton*>();
    // A check button's drawn extent is its position with the 16 px allowance plus its text's
    // advance as the width, not the widget's own width.
    const auto extent = [](const CSkinCheckButton* b) {
        return QRect(b->pos(),
                     QSize(16 + QFontMetrics(b->font()).horizontalAdvance(b->text()), b->height()));
    };
    for (const CSkinCheckButton* a : checks) {
        for (const CSkinCheckButton* b : checks) {
            // Only visible buttons with the same parent are compared, and only with a left of b,
            // so each overlap is reported once, from the button on the left.
            if (a != b && a->parentWidget() == b->parentWidget() && a->isVisible() &&
                b->isVisible() && a->x() < b->x() && extent(a).intersects(extent(b))) {
                out << QStringLiteral("\"%1\" runs into \"%2\"").arg(a->text(), b->text());
            }
        }
    }
    return out;
}

void Shoot(QWidget& widget, const QString& name) {
    // The widget must be shown and exposed before grab and the size checks; the 30 ms wait leaves
    // time for paints still queued.
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(30);
    EXPECT_TRUE(widget.grab().save(ShotPath(name))) << name.toStdString();
    const QStringList overflows = Overflows(&widget);
    EXPECT_TRUE(overflows.isEmpty())
        << name.toStdString() << ": " << overflows.join(QStringLiteral("; ")).toStdString();
}

// LANG alone is set to English, so Initialise must choose row 1, which is checked before any shot.
// IdNextSize moves the main window to its second size for another shot.
TEST(EnglishFace, EveryWindowInEnglishFitsItsTexts) {
    test::TempWorkDir dir;
    const LocaleVariables locale(nullptr, nullptr, "en_US.UTF-8");
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise());
    ASSERT_EQ(LanguageRow, 1);
    Shoot(window, QStringLiteral("en-main-small"));
    window.OnCommand(CKestrelDlg::IdNextSize);
    Shoot(window, QStringLiteral("en-main-medium"));

    // The settings dialog belongs to the window; it is hidden again so it does not cover the shots
    // that follow.
    Shoot(*window.SettingsDialog(), QStringLiteral("en-settings"));
    window.SettingsDialog()->hide();

    CSourceOpenDlg source(&window);
    Shoot(source, QStringLiteral("en-source"));
    source.hide();

    int shot = 0;
    // Slot 93 is shown as a question with OK and Cancel; slot 48 takes slot 49 as its caption; the
    // others are errors with OK only. Each box gets a numbered shot name.
    for (const int slot : {93, 99, 105, 48, 152}) {
        const int type = slot == 93 ? CMsgDlg::OkCancel : CMsgDlg::OkOnly;
        const QString caption = slot == 93   ? CMsgBox::QuestionCaption()
                                : slot == 48 ? UiQText(49)
                                             : CMsgBox::ErrorCaption();
        CMsgDlg box(UiQText(slot), caption, type, &window);
        Shoot(box, QStringLiteral("en-message-%1").arg(++shot));
        box.hide();
    }

    // The notice text joins slots 107, 112, 109 and 111 with sample version numbers and a loopback
    // link, so the longest lines are measured in English.
    CUpdateDialog notice;
    notice.SetLinkText(UiQText(107) + QStringLiteral("\r\n\r\n") + UiQText(112) +
                       QStringLiteral(":\r\n") + UiQText(109) + QStringLiteral("2.0.0.0   →   ") +
                       UiQText(111) +
                       QStringLiteral("2.0.0.1\r\n\r\nURL : <a href=\"http://127.0.0.1/v\">"
                                      "http://127.0.0.1/v</a>"));
    Shoot(notice, QStringLiteral("en-update-notice"));
    notice.hide();
    // The centred variant takes slot 151 as its title and 152 as its body.
    CUpdateDialog runtime(CUpdateDialog::Variant::Centred);
    runtime.setWindowTitle(UiQText(151));
    runtime.SetLinkText(UiQText(152) + QStringLiteral("URL : <a href=\"https://127.0.0.1/r\">"
                                                      "https://127.0.0.1/r</a>\r\n"));
    Shoot(runtime, QStringLiteral("en-runtime-notice"));
    // The title strip holds the whole title.
    EXPECT_LE(QFontMetrics(runtime.font()).horizontalAdvance(runtime.windowTitle()),
              runtime.width() - 40);
    runtime.hide();
    window.Shutdown();
}

// A paint device that keeps the texts drawn on it and draws nothing.
class TextCapture : public QPaintDevice {
  public:
    // Filled by the engine as text is drawn. engine_ keeps a reference to this list, so Texts is
    // declared first and is built before it.
    QStringList Texts;
    // paintEngine is const in QPaintDevice while the engine it returns changes state, hence
    // engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    // Gives the painter a fixed 900 by 200 surface at 96 dpi and ratio 1, matching the size the
    // strip is drawn at below.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 900;
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 32;
        }
    }

  private:
    class Engine : public QPaintEngine {
      public:
        // Claims every feature, so QPainter passes drawing to these overrides instead of emulating
        // it through other calls.
        explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), texts_(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Only text is recorded: each drawn text item adds one entry, in drawing order; all other
        // drawing is dropped.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts_ << item.text(); }
        Type type() const override { return User; }

      private:
        QStringList& texts_;
    };
    mutable Engine engine_{Texts};
};

// True when any character is in the hiragana and katakana blocks, the common CJK ideographs or the
// full-width ASCII forms.
bool HasJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x3040 && c.unicode() <= 0x30FF) ||
               (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) ||
               (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E);
    });
}

TEST(EnglishFace, TheWordsTheWindowDrawsFollowTheFace) {
    test::TempWorkDir dir;
    const LocaleVariables locale(nullptr, nullptr, "en_US.UTF-8");
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The strip's axis labels.
    TextCapture strip;
    {
        // The painter ends when this scope closes, before the captured texts are read.
        QPainter painter(&strip);
        window.InfoView()->DrawStrip(painter, QSize(900, 200));
    }
    // Joined with '|' so one contains and one scan cover every label drawn.
    const QString drawn = strip.Texts.join(QLatin1Char('|'));
    EXPECT_TRUE(drawn.contains(UiQText(65))) << drawn.toStdString();
    EXPECT_FALSE(HasJapanese(drawn)) << drawn.toStdString();

    // The vehicle gauges' names.
    window.OnCommand(CKestrelDlg::IdObdPanel);
    // Each of the three gauge lists must exist and hold no Japanese item; item 1 of list 1 must
    // read exactly "Engine speed".
    for (int g = 0; g < 3; ++g) {
        const QComboBox* list = window.ObdView()->List(g);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_FALSE(HasJapanese(list->itemText(i))) << list->itemText(i).toStdString();
    }
    EXPECT_EQ(window.ObdView()->List(1)->itemText(1), QStringLiteral("Engine speed"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.ObdView()));
    EXPECT_TRUE(window.ObdView()->grab().save(ShotPath(QStringLiteral("en-vehicle-panel"))));

    // The quality badges carry the face's words: they differ from the Japanese face's.
    for (const int id : pictures::kQualityBadges) {
        const QImage english = SkinArtwork::Make(id, 1.0).toImage();
        LanguageRow = 0;
        const QImage japanese = SkinArtwork::Make(id, 1.0).toImage();
        LanguageRow = 1;
        EXPECT_NE(english.copy(0, 18, 60, 14), japanese.copy(0, 18, 60, 14)) << id;
    }
    // One badge is also saved at four times the scale for a closer look.
    EXPECT_TRUE(SkinArtwork::Make(pictures::kQualityBadges[0], 4.0)
                    .save(ShotPath(QStringLiteral("en-quality-badge"))));

    // The question's cancel button.
    CMsgDlg question(UiQText(93), CMsgBox::QuestionCaption(), CMsgDlg::OkCancel, &window);
    // Every push button of an OK and Cancel question must be free of Japanese.
    for (const QPushButton* button : question.findChildren<QPushButton*>())
        EXPECT_FALSE(HasJapanese(button->text())) << button->text().toStdString();

    // The map page's note while the background map cannot be fetched.
    ASSERT_TRUE(test::PumpUntil([&] { return window.MapBridge()->PageReady == 1; }, 15000));
    EXPECT_TRUE(test::EvalUntil(window.MapView()->Browser.View()->page(),
                                QStringLiteral("document.getElementById('offline_note')"
                                               ".textContent === '%1'")
                                    .arg(QString::fromUtf8(MapPageLanguage::OfflineNote(1)))));
    window.Shutdown();
}

// Runs `look` on the first modal window that opens while `action` runs, then closes it.
void OnModal(const std::function<void()>& action, const std::function<void(QWidget&)>& look) {
    // seen makes look run only once, on the first modal window the 20 ms timer finds. The timer
    // fires only while action runs an event loop, such as a modal window's own loop, and closing
    // the window lets that loop end.
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !seen) {
            seen = true;
            look(*modal);
            modal->close();
        }
    });
    poll.start();
    action();
    // Fails when action returned without any modal window having opened.
    EXPECT_TRUE(seen) << "no modal window opened";
}

TEST(EnglishFace, TheMissingRuntimeNoticeUsesTheFacesTexts) {
    test::TempWorkDir dir;
    // Points the web engine at a helper that does not exist, so Initialise must raise the runtime
    // notice as a modal window; both languages are tried in turn.
    const test::ScopedEnv noEngine("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    for (const char* lang : {"en_US.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        const LocaleVariables locale(nullptr, nullptr, lang);
        CKestrelDlg window;
        OnModal([&] { ASSERT_TRUE(window.Initialise()); },
                [&](QWidget& notice) {
                    EXPECT_EQ(notice.windowTitle(), UiQText(151));
                    QStringList texts;
                    for (const QLabel* label : notice.findChildren<QLabel*>())
                        texts << label->text();
                    const QString all = texts.join(QLatin1Char('|'));
                    // Only the first 20 characters of slot 152 are searched for, in the labels'
                    // texts joined with '|'.
                    EXPECT_TRUE(all.contains(UiQText(152).left(20))) << all.toStdString();
                    // Japanese characters must appear exactly when row 0 was chosen: none in the
                    // English run, some in the Japanese run.
                    EXPECT_EQ(HasJapanese(all), LanguageRow == 0) << all.toStdString();
                });
        window.Shutdown();
    }
}

TEST(EnglishFace, QtsOwnDialogsSpeakTheFacesLanguage) {
    test::TempWorkDir dir;
    for (const char* lang : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        const LocaleVariables locale(nullptr, nullptr, lang);
        CKestrelDlg window;
        ASSERT_TRUE(window.Initialise());
        // The file chooser's own words, as Qt's dialogs ask for them.
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        EXPECT_EQ(HasJapanese(lookIn), LanguageRow == 0) << lookIn.toStdString();
        window.Shutdown();
    }
    // Leaves row 1's Qt translations installed, whatever the loop's last window left behind.
    UserLanguage::InstallQtTranslations(1);
}

} // namespace
} // namespace kestrel
