/*
 * Builds the settings dialog: four check-box toggles whose on/off state is only the buttons'
 * pressed look, two group boxes framing them and the version text, a label listing the keyboard
 * keys, and a close button. A click on a toggle flips its look and posts the toggle's index and
 * new state to the owner window, and ToggleState reads the same look back. The version and key
 * texts are composed once, at construction, in the language in use at that moment. The dialog is
 * centred on the primary screen and starts hidden.
 */
#include "settings/CSettingDlg.h"

#include "shell/AppEvent.h"
#include "shell/EventListTexts.h"
#include "shell/SharedFonts.h"
#include "shell/UiQText.h"
#include "skin/CSkinCheckButton.h"
#include "skin/SkinPictures.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStringList>
#include <QtGlobal>

#include <iterator>

extern "C" {
#include <libavutil/avutil.h>
}

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "0"
#endif

namespace kestrel {
namespace {

// The UI text number of each toggle's caption, in toggle order; the position in this array is also
// the index that OnToggle posts.
constexpr int kToggleSlots[CSettingDlg::kToggleCount] = {
    116, // ドライブサポート
    125, // 緊急録画停止
    126, // 駐車監視衝撃
    130, // 速度超過
};

// Toggles fill a two-row grid column by column, 200 pixels apart across and 60 down. Index 3 is
// column 1, row 1, giving corners (240,120) and (400,180); the adjustment then makes the rectangle
// 160 by 60 pixels, from x 240 to 399 and y 120 to 179.
QRect ToggleRect(int index) {
    const int column = index / 2;
    const int row = index % 2;
    return QRect(QPoint(40 + column * 200, 60 + row * 60),
                 QPoint(200 + column * 200, 120 + row * 60))
        .adjusted(0, 0, -1, -1);
}

} // namespace

CSettingDlg::CSettingDlg(QWidget* owner) : CSkinDialog(owner), owner_(owner) {
    setWindowFlag(Qt::Tool, true);
    setFont(SharedFonts::Font10());
    setWindowTitle(UiQText(124)); // 設定

    for (int i = 0; i < kToggleCount; ++i) {
        auto* button = new CSkinCheckButton(kFirstToggleId + i, UiQText(kToggleSlots[i]), this);
        button->setObjectName(QStringLiteral("Toggle%1").arg(kFirstToggleId + i));
        button->setFont(SharedFonts::Font10());
        button->SetImage(pictures::kCheckBox);
        button->setGeometry(ToggleRect(i));
        // The state is the pressed look alone; the button does not keep one of its own.
        button->setCheckable(false);
        button->PressedLook = 1;
        // i is captured by value, so each button reports its own index, always within the array
        // that OnToggle indexes without a check.
        connect(button, &QAbstractButton::clicked, this, [this, i] { OnToggle(i); });
        button->show();
        button->repaint();
        toggles_[static_cast<size_t>(i)] = button;
    }

    // The centring below uses kWidth and kHeight rather than a measured size, so the size is set
    // first; without a primary screen the dialog is not moved.
    resize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - kWidth) / 2, area.top() + (area.height() - kHeight) / 2);
    }

    markerGroup_ = new QGroupBox(UiQText(129), this); // 加速度グラフ/マップアイコン表示設定
    markerGroup_->setObjectName(QStringLiteral("MarkerGroup"));
    markerGroup_->setGeometry(10, 30, 438, 160);
    versionGroup_ = new QGroupBox(UiQText(128), this); // バージョン情報
    versionGroup_->setObjectName(QStringLiteral("VersionGroup"));
    versionGroup_->setGeometry(10, 190, 438, 110);
    for (QGroupBox* group : {markerGroup_, versionGroup_}) {
        group->setFont(SharedFonts::Font10());
        // Created after the toggles, the group boxes would otherwise be stacked over them;
        // lowering keeps the buttons visible and clickable.
        group->lower();
        group->show();
    }

    version_ = new QLabel(VersionLines(), this);
    version_->setObjectName(QStringLiteral("VersionText"));
    version_->setFont(SharedFonts::Font10());
    version_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    version_->setGeometry(20, 210, 418, 60);
    version_->show();

    // The keys do not fit the version text's three lines; they go under its group box.
    keys_ = new QLabel(this);
    keys_->setObjectName(QStringLiteral("KeysText"));
    keys_->setFont(SharedFonts::Font10());
    keys_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The key text is wrapped to the label's 418-pixel width with the font the label draws it in,
    // so the line breaks match what is shown.
    keys_->setText(KeyLines(QFontMetrics(keys_->font()), 418));
    keys_->setGeometry(20, 308, 418, 84);
    keys_->show();

    CreateCloseButton(kCloseId);
    // The dialog starts hidden; nothing here shows it.
    hide();
}

// An index outside the toggles reads as off (0) and never touches the array.
int CSettingDlg::ToggleState(int index) const {
    if (index < 0 || index >= kToggleCount)
        return 0;
    return toggles_[static_cast<size_t>(index)]->PressedLook;
}

// index comes only from the constructor's click handlers, so it is not checked; the posted lParam
// is the new look, 1 for on and 0 for off.
void CSettingDlg::OnToggle(int index) {
    CSkinCheckButton* button = toggles_[static_cast<size_t>(index)];
    button->PressedLook = button->PressedLook ? 0 : 1;
    button->repaint();
    PostAppEvent(owner_, WM_APP_SETTING_TOGGLE, index, button->PressedLook);
}

// Three lines, matching the version label's 60-pixel height: the program's version, the build's
// KESTREL_VERSION ("0" when the build gives none), and the Qt and FFmpeg versions reported at run
// time.
QString CSettingDlg::VersionLines() {
    return QStringLiteral("version %1\nKestrel %2\nQt %3, FFmpeg %4")
        .arg(QString::fromLatin1(kProgramVersion), QStringLiteral(KESTREL_VERSION),
             QString::fromLatin1(qVersion()), QString::fromLatin1(av_version_info()));
}

QStringList CSettingDlg::KeyEntries() {
    // The command names are the buttons' own texts; volume and full screen have none.
    const bool english = LanguageRow == 1;
    const QString volume = english ? QStringLiteral("volume") : QStringLiteral("音量");
    const QString fullScreen =
        english ? QStringLiteral("full screen") : QStringLiteral("フルスクリーン");
    const QString entries[] = {
        QStringLiteral("Space %1/%2").arg(UiQText(12), UiQText(11)),
        QStringLiteral("Home %1").arg(UiQText(20)),
        QStringLiteral("PgUp/PgDn %1/%2").arg(UiQText(13), UiQText(9)),
        QStringLiteral(", . %1").arg(UiQText(6)),
        QStringLiteral("← → 5 s"),
        QStringLiteral("↑ ↓ %1").arg(volume),
        QStringLiteral("[ ] %1/%2").arg(UiQText(17), UiQText(4)),
        QStringLiteral("F/Esc %1").arg(fullScreen),
        QStringLiteral("V %1").arg(UiQText(140)),
        QStringLiteral("Ctrl+O %1").arg(UiQText(10)),
        QStringLiteral("E %1").arg(EventListQText(EventListText::Title)),
    };
    return QStringList(std::begin(entries), std::end(entries));
}

// Greedy packing: an entry joins the current line when that line, three spaces and the entry still
// fit in `width` pixels, else it starts a new line. The first entry always opens a line, and an
// entry wider than `width` still gets a line of its own.
QString CSettingDlg::KeyLines(const QFontMetrics& metrics, int width) {
    // Lines are broken between entries only, so that a key stays beside its command.
    const QString gap = QStringLiteral("   ");
    QStringList lines;
    for (const QString& entry : KeyEntries()) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + gap + entry) <= width)
            lines.back() += gap + entry;
        else
            lines << entry;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kestrel
