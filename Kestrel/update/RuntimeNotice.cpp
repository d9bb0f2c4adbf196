/*
 * Builds a centred update dialog on the stack and runs it modally, so Show blocks until the dialog
 * closes.
 */
#include "update/RuntimeNotice.h"

#include "shell/UiQText.h"
#include "update/CUpdateDialog.h"

namespace kestrel {

void RuntimeNotice::Show(QWidget* parent) {
    CUpdateDialog notice(CUpdateDialog::Variant::Centred, parent);
    notice.setWindowTitle(UiQText(151));
    notice.SetLinkText(UiQText(152));
    notice.exec();
}

} // namespace kestrel
