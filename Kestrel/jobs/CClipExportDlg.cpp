/*
 * Builds the clip dialog: spin boxes for the seconds before and after, a read-only folder field
 * with a picker button, a label for the file name, and OK and Cancel. Each change to the seconds
 * or the folder asks the NameOf callback for the file, shows the file's name, and enables OK only
 * when a path came back. The starting values come from the CLIP settings, and OnOk writes them
 * back before accepting. The folder is held as a std::filesystem::path, and the line edit only
 * displays it.
 */
#include "jobs/CClipExportDlg.h"

#include "engine/ClipExport.h"
#include "engine/UiTextTable.h"
#include "settings/SettingsStore.h"
#include "shell/SharedFonts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>

namespace kestrel {
namespace {

constexpr int kCloseId = 18;

// Converts left, top, right and bottom edges into Qt's x, y, width and height. Ltrb(30, 45, 190,
// 71) gives a 160 by 26 rectangle at (30, 45).
QRect Ltrb(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// A stored number of seconds, or the default when none (or nonsense) is stored.
int StoredSeconds(std::string_view key) {
    // An empty setting gives kClipDefaultSeconds. Any other text goes through SettingToInt and is
    // clamped to 0..kMaxSeconds, so a stored 900 shows as 600 and a negative value as 0.
    const std::string text = ReadSetting("CLIP", key);
    if (text.empty())
        return static_cast<int>(kClipDefaultSeconds);
    return std::clamp(SettingToInt(text), 0, CClipExportDlg::kMaxSeconds);
}

// The path's bytes are read as UTF-8 for display only; folder_ keeps the path itself.
QString Shown(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

CClipExportDlg::Texts CClipExportDlg::FaceTexts() {
    // LanguageRow 1 selects the English texts. Every other value gets the Japanese ones.
    if (LanguageRow == 1) {
        return {QStringLiteral("Export clip"),
                QStringLiteral("Before the moment"),
                QStringLiteral("After the moment"),
                QStringLiteral("s"),
                QStringLiteral("Folder"),
                QStringLiteral("File"),
                QStringLiteral("OK"),
                QStringLiteral("Cancel"),
                QStringLiteral("Export clip"),
                QStringLiteral("The clip could not be written.")};
    }
    return {QStringLiteral("クリップ書き出し"),
            QStringLiteral("前"),
            QStringLiteral("後"),
            QStringLiteral("秒"),
            QStringLiteral("保存先"),
            QStringLiteral("ファイル"),
            QStringLiteral("OK"),
            QStringLiteral("キャンセル"),
            QStringLiteral("クリップ書き出し"),
            QStringLiteral("クリップを書き出せませんでした。")};
}

CClipExportDlg::CClipExportDlg(NameOf nameOf, ChooseFolder chooseFolder, QWidget* parent)
    : CSkinDialog(parent), nameOf_(std::move(nameOf)), chooseFolder_(std::move(chooseFolder)) {
    setObjectName(QStringLiteral("ClipExportDialog"));
    setWindowTitle(FaceTexts().Title);
    setFixedSize(kWidth, kHeight);
    // The dialog is centred on the primary screen: on a 1920 by 1080 screen the 460 by 230 dialog
    // is placed at (730, 425). Without a primary screen the position is left to Qt.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - kWidth) / 2, s.top() + (s.height() - kHeight) / 2);
    }
    // The widgets must exist before the stored values are set, because setValue emits
    // valueChanged, which reaches ShowName.
    CreateControls();
    CreateCloseButton(kCloseId);
    // folder_ is still empty here, so these calls leave the name blank and OK disabled until
    // SetFolder below.
    before_->setValue(StoredSeconds("BEFORE"));
    after_->setValue(StoredSeconds("AFTER"));
    std::string folder = ReadPathSetting("CLIP", "FOLDER");
    if (folder.empty()) {
        // The card is the recorder's: clips go to the user's home unless told otherwise.
        const char* home = std::getenv("HOME");
        folder = home ? home : ".";
    }
    SetFolder(folder);
}

void CClipExportDlg::CreateControls() {
    const Texts texts = FaceTexts();
    const auto label = [this](const QString& text, const QRect& place) {
        auto* l = new QLabel(text, this);
        l->setGeometry(place);
        return l;
    };
    const auto seconds = [this](const char* name, const QRect& place) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, kMaxSeconds);
        box->setGeometry(place);
        // Every change to the seconds refreshes the shown name and the state of OK.
        connect(box, &QSpinBox::valueChanged, this, [this] { ShowName(); });
        return box;
    };
    label(texts.Before, Ltrb(30, 45, 190, 71));
    before_ = seconds("BeforeSeconds", Ltrb(200, 45, 280, 71));
    label(texts.Seconds, Ltrb(290, 45, 330, 71));
    label(texts.After, Ltrb(30, 80, 190, 106));
    after_ = seconds("AfterSeconds", Ltrb(200, 80, 280, 106));
    label(texts.Seconds, Ltrb(290, 80, 330, 106));

    label(texts.Folder, Ltrb(30, 115, 110, 141));
    folderEdit_ = new QLineEdit(this);
    folderEdit_->setObjectName(QStringLiteral("ClipFolder"));
    folderEdit_->setReadOnly(true); // the path is held as bytes; the field only shows it
    folderEdit_->setGeometry(Ltrb(110, 115, 390, 141));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setGeometry(Ltrb(400, 115, 430, 141));
    connect(browse, &QPushButton::clicked, this, &CClipExportDlg::BrowseFolder);

    label(texts.Name, Ltrb(30, 150, 110, 176));
    // The name label starts empty; only ShowName fills it.
    name_ = label(QString(), Ltrb(110, 150, 430, 176));
    name_->setObjectName(QStringLiteral("ClipName"));

    ok_ = new QPushButton(texts.Ok, this);
    ok_->setObjectName(QStringLiteral("OkButton"));
    ok_->setGeometry(Ltrb(230, 190, 325, 216));
    connect(ok_, &QPushButton::clicked, this, &CClipExportDlg::OnOk);
    auto* cancel = new QPushButton(texts.Cancel, this);
    cancel->setGeometry(Ltrb(335, 190, 430, 216));
    // Cancel rejects the dialog without writing any setting.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CClipExportDlg::Before() const {
    return before_->value();
}

int CClipExportDlg::After() const {
    return after_->value();
}

void CClipExportDlg::SetFolder(const std::filesystem::path& folder) {
    folder_ = folder;
    folderEdit_->setText(Shown(folder));
    ShowName();
}

void CClipExportDlg::BrowseFolder() {
    // Without a picker callback the browse button does nothing.
    if (!chooseFolder_)
        return;
    const std::filesystem::path chosen = chooseFolder_(this, "CLIP", "FOLDER", FaceTexts().Folder);
    // A cancelled pick returns an empty path, which keeps the current folder.
    if (!chosen.empty())
        SetFolder(chosen);
}

void CClipExportDlg::ShowName() {
    // ShowName returns until every widget it touches exists.
    if (!name_ || !before_ || !after_ || !ok_)
        return;
    const std::filesystem::path file =
        nameOf_ && !folder_.empty() ? nameOf_(Before(), After(), folder_) : std::filesystem::path();
    name_->setText(Shown(file.filename()));
    ok_->setEnabled(!file.empty());
}

void CClipExportDlg::OnOk() {
    // Settings are written only on OK, so a cancelled dialog leaves the remembered choice as it
    // was.
    WriteSetting("CLIP", "BEFORE", std::to_string(Before()));
    WriteSetting("CLIP", "AFTER", std::to_string(After()));
    WriteSetting("CLIP", "FOLDER", folder_.string());
    accept();
}

} // namespace kestrel
