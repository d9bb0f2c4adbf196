/*
 * Builds the video surface's context menu from a list of MovieMenuItem values that Items derives
 * from the engine's play state, speed, window mode, display size and aspect mode. Items is static
 * and touches no widget, so the list can be worked out and compared on its own; the constructor
 * then turns each entry into a QAction carrying its command id, or a separator for command 0. A
 * proxy style sizes each item and hands text items to DrawItem, and choosing an enabled action
 * emits Command with the stored id.
 */
#include "video/CMovieMenu.h"

#include "engine/EngineContext.h"
#include "shell/EventListCommands.h"
#include "shell/EventListTexts.h"
#include "shell/SharedFonts.h"
#include "shell/UiQText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace kestrel {

const QColor CMovieMenu::kSelectedBack(0, 0, 255);
const QColor CMovieMenu::kSelectedGreyBack(195, 195, 255);
const QColor CMovieMenu::kGreyText(127, 127, 127);

namespace {

// The commands the menu offers (the main window's ids).
enum : int {
    // These ids travel in each action's data and come out unchanged through Command; 0 marks a
    // separator, so no command may use it.
    IdStop = 38000,
    IdPlayPause = 38002,
    IdSlower = 38003,
    IdFaster = 38004,
    IdSnapshot = 38006,
    IdBrowse = 38009,
    IdSettings = 38011,
    IdVehicle = 38013,
    IdClip = 38020,
    IdAspect = 38200,
};

// At this display size Items leaves out the browse item and the separator before it.
constexpr int kSizeLarge = 2;
constexpr int kSeparatorHeight = 7;
constexpr int kTextEndMargin = 6;

// Sizes and draws the menu's items; everything else is the application's style.
class MovieMenuStyle : public QProxyStyle {
  public:
    // `width_` is the narrowest an item may be: kWindowWidth or kFullScreenWidth, as the
    // constructor chooses.
    explicit MovieMenuStyle(int width) : width_(width) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type != CT_MenuItem)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // A separator, or an option that is not a menu item option, is a full-width row
        // kSeparatorHeight high.
        if (!item || item->menuItemType == QStyleOptionMenuItem::Separator)
            return {width_, kSeparatorHeight};
        // A text longer than the item's width widens the menu rather than being cut.
        const int needed = CMovieMenu::kTextIndent +
                           QFontMetrics(SharedFonts::Font10()).horizontalAdvance(item->text) +
                           kTextEndMargin;
        // At window width 70, a text 60 pixels wide needs 20 + 60 + 6 = 86, so the item is 86
        // wide; a text 40 wide needs 66 and the item stays 70.
        return {std::max(width_, needed), CMovieMenu::kItemHeight};
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Every other control, and a menu item without a menu item option, is left to the base
        // style.
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The palette's Window colour is the menu panel's own, so unselected items blend into it.
        const QColor back = option->palette.color(QPalette::Window);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->fillRect(option->rect, back);
            const int y = option->rect.center().y();
            painter->setPen(CMovieMenu::kGreyText);
            // The line runs across the row's middle, 2 pixels in from each end.
            painter->drawLine(option->rect.left() + 2, y, option->rect.right() - 2, y);
            return;
        }
        CMovieMenu::DrawItem(*painter, option->rect, item->text,
                             (option->state & State_Selected) != 0,
                             (option->state & State_Enabled) != 0, back,
                             option->palette.color(QPalette::WindowText));
    }

    // No margins, so items touch the 2-pixel panel frame directly.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        case PM_MenuPanelWidth:
            return 2;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // With this hint a disabled item can arrive selected in drawControl, which is the case in
    // which DrawItem uses kSelectedGreyBack.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // A greyed item is still highlighted under the pointer, in its own light colour.
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

  private:
    int width_;
};

} // namespace

// Negative slots are the texts kept here; any other slot is looked up with UiQText. For the clip
// item, LanguageRow 1 gives the English text and any other value the Japanese one.
QString CMovieMenu::TextOf(const MovieMenuItem& item) {
    switch (item.TextSlot) {
    case TextEventList:
        return EventListQText(EventListText::Title);
    case TextTrackExport:
        return EventListQText(EventListText::TrackExport);
    case TextClip:
        return LanguageRow == 1 ? QStringLiteral("Export clip")
                                : QStringLiteral("クリップ書き出し");
    default:
        return UiQText(item.TextSlot);
    }
}

// Only states 2 and 3 get the full transport set; 0 and 1 get the play item alone.
std::vector<MovieMenuItem> CMovieMenu::Items(const MovieMenuInputs& in) {
    std::vector<MovieMenuItem> items;
    const bool playing = in.PlayState == kPlayStatePlaying;
    if (playing || in.PlayState == kPlayStatePaused) {
        items.push_back({IdPlayPause, playing ? 85 : 86, true});       // 一時停止 / 再生
        items.push_back({IdStop, 90, true});                           // 停止
        // Faster needs SpeedCode below 4 and Slower at least 0, both only while playing: playing
        // at 4 enables only Slower, and paused disables both.
        items.push_back({IdFaster, 82, playing && in.SpeedCode < 4});  // 早送り
        items.push_back({IdSlower, 88, playing && in.SpeedCode >= 0}); // スロー
    } else {
        items.push_back({IdPlayPause, 86, true}); // 再生
    }
    if (!in.FullScreen) {
        // An empty item has Command 0, which the constructor turns into a separator.
        items.push_back({});
        items.push_back({IdSnapshot, 89, true}); // 静止画
        // The incident clip around the shown picture.
        items.push_back({IdClip, TextClip, in.PlayState != kPlayStateNone});
        items.push_back({IdSettings, 87, true}); // 設定
        if (in.DisplaySize != kSizeLarge) {
            items.push_back({});
            items.push_back({IdBrowse, 84, true}); // 参照
        }
        items.push_back({});
        items.push_back({IdEventList, TextEventList, true});
        items.push_back({IdTrackExport, TextTrackExport, true});
    } else {
        // The item names the mode it switches to.
        items.push_back({IdAspect, in.AspectMode == 0 ? 91 : 92, true});
    }
    // The vehicle values have no button of their own: the menu is their way in by mouse.
    items.push_back({});
    // The vehicle item ends the list in both window and full screen.
    items.push_back({IdVehicle, 140, true}); // 車両情報
    return items;
}

// Selected and enabled gives white on blue, selected and disabled grey on light blue; unselected
// keeps the menu's colours, with grey text when disabled.
void CMovieMenu::DrawItem(QPainter& painter, const QRect& item, const QString& text, bool selected,
                          bool enabled, const QColor& menuBack, const QColor& menuText) {
    QColor back = menuBack;
    QColor fore = enabled ? menuText : kGreyText;
    if (selected) {
        back = enabled ? kSelectedBack : kSelectedGreyBack;
        fore = enabled ? QColor(Qt::white) : kGreyText;
    }
    // The font and pen change only inside save and restore, so the style's later drawing with this
    // painter is unaffected.
    painter.save();
    painter.fillRect(item, back);
    painter.setFont(SharedFonts::Font10());
    painter.setPen(fore);
    // The text runs to the item's right edge; the end margin is reserved only when sizing.
    painter.drawText(item.adjusted(kTextIndent, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

CMovieMenu::CMovieMenu(bool fullScreen, const std::vector<MovieMenuItem>& items, QWidget* parent)
    : QMenu(parent), fullScreen_(fullScreen) {
    // Parented to the menu so it is deleted with it, since setStyle does not take ownership.
    auto* style = new MovieMenuStyle(fullScreen ? kFullScreenWidth : kWindowWidth);
    style->setParent(this);
    setStyle(style);
    // The same font sizeFromContents measures with, so measured and drawn widths agree.
    setFont(SharedFonts::Font10());
    for (const MovieMenuItem& item : items) {
        if (item.Command == 0) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(TextOf(item));
        action->setData(item.Command);
        action->setEnabled(item.Enabled);
    }
    // Only an enabled action's id, stored by setData above, is passed on.
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        if (action->isEnabled())
            emit Command(action->data().toInt());
    });
}

} // namespace kestrel
