#pragma once
// The clip export's dialog: how many seconds before and after the moment, and the folder the
// clip goes to, with the name the clip will take. The choice is remembered in the CLIP
// section of the settings (BEFORE, AFTER, FOLDER).
#include "skin/CSkinDialog.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kestrel {

class CClipExportDlg : public CSkinDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 230;
    static constexpr int kMaxSeconds = 600;

    // The dialog's texts in the face in use (the text table has none for it).
    struct Texts {
        QString Title, Before, After, Seconds, Folder, Name, Ok, Cancel, MenuItem, Failed;
    };
    static Texts FaceTexts();

    // The file the clip would be written to for these choices; empty when it cannot be told.
    using NameOf = std::function<std::filesystem::path(double before, double after,
                                                       const std::filesystem::path& folder)>;
    // Picks a folder over `owner`, opening on section/key; empty when cancelled.
    using ChooseFolder = std::function<std::filesystem::path(
        QWidget* owner, std::string_view section, std::string_view key, const QString& title)>;

    CClipExportDlg(NameOf nameOf, ChooseFolder chooseFolder, QWidget* parent = nullptr);

    int Before() const;
    int After() const;
    const std::filesystem::path& Folder() const { return folder_; }

    QSpinBox* BeforeBox() const { return before_; }
    QSpinBox* AfterBox() const { return after_; }
    QLineEdit* FolderEdit() const { return folderEdit_; }
    QLabel* NameLabel() const { return name_; }
    QPushButton* OkButton() const { return ok_; }

    // The folder chosen by other means than the picker (tests, the event list).
    void SetFolder(const std::filesystem::path& folder);
    // OK: stores the choice and closes the dialog accepted.
    void OnOk();

  private:
    void CreateControls();
    void BrowseFolder();
    void ShowName();

    NameOf nameOf_;
    ChooseFolder chooseFolder_;
    std::filesystem::path folder_;
    QSpinBox* before_ = nullptr;
    QSpinBox* after_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QLabel* name_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace kestrel
