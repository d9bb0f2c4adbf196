/*
 * Paints the info strip's readouts in one of three layouts. GeometryOf gives each layout its fonts
 * and boxes, and DrawReadouts draws the date and time, the speed label and the speed, plus the
 * three G values and the status icons in the small and medium layouts. A missing value is drawn as
 * its dash picture from the resource bank, with the template's separators drawn over it in the
 * text font. The public text functions decide both what is drawn and when the placeholder is used
 * instead.
 */
#include "views/InfoPainter.h"

#include "shell/SharedFonts.h"
#include "shell/UiQText.h"
#include "skin/CResourceImage.h"
#include "skin/SkinPictures.h"
#include "views/ViewPictures.h"

#include <QBitmap>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

// Placeholder shape: only its slashes, space and colons are drawn, over the date dash picture.
const char* const kDateTemplate = "0000/00/00 00:00:00";
// DrawTemplateSeparators skips '-' and '0', so only the point and the G of this template are drawn
// over the G dash picture.
const char* const kAccelTemplate = "-0.00G";
// Same colours as the graph's X, Y and Z pens.
const QColor kAxisColours[3] = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(128, 128, 255)};
const int kAxisLabels[3] = {65, 66, 67}; // UI texts "前後(X軸)", "左右(Y軸)", "上下(Z軸)"

// Per-layout boxes and fonts: NumberInset is the room kept right of the speed number for the unit,
// which is drawn UnitDrop pixels lower in UnitFont.
struct LayoutGeometry {
    const QFont& (*TextFont)();
    QRect Date;
    QRect SpeedLabel;
    QRect Speed;
    int NumberInset;
    int UnitDrop;
    const QFont& (*UnitFont)();
    QPoint SpeedDashesAt; // the large layout gives the right edge instead
};

// Medium uses fixed positions and Large sits inside LargeStrip. Any other layout gets the small
// geometry, whose date box hangs from the client's right edge and whose speed label is placed from
// its left; the rest is fixed.
LayoutGeometry GeometryOf(int layout, const QRect& client) {
    const int l = client.left();
    const int r = client.left() + client.width();
    switch (layout) {
    case InfoPainter::Medium:
        return {SharedFonts::Font22,
                QRect(QPoint(538, 7), QPoint(868, 42)),
                QRect(QPoint(330, 7), QPoint(610, 67)),
                QRect(QPoint(700, 90), QPoint(848, 122)),
                60,
                8,
                SharedFonts::Font17,
                QPoint(710, 99)};
    case InfoPainter::Large: {
        const QRect strip = InfoPainter::LargeStrip(client);
        const int s = strip.left(), t = strip.top(), b = strip.top() + strip.height();
        return {SharedFonts::Font17,
                QRect(QPoint(s + 170, t), QPoint(s + 420, b)),
                QRect(QPoint(s, t), QPoint(s + 150, b)),
                QRect(QPoint(s + 350, t), QPoint(s + 570, b)),
                60,
                0,
                SharedFonts::Font17,
                QPoint(s + 502, t)};
    }
    default:
        return {SharedFonts::Font13,
                QRect(QPoint(r - 202, 7), QPoint(r - 2, 26)),
                QRect(QPoint(l + 274, 7), QPoint(l + 434, 34)),
                QRect(QPoint(537, 60), QPoint(637, 81)),
                35,
                4,
                SharedFonts::Font10,
                QPoint(556, 60)};
    }
}

// Draws a picture with black left out, as the placeholders and icons are drawn.
void DrawKeyed(QPainter& p, const QRect& target, const QPixmap* picture) {
    if (!picture)
        return;
    // The mask is rebuilt on every call from the picture's black pixels.
    QPixmap keyed = *picture;
    keyed.setMask(
        QBitmap::fromImage(picture->toImage().createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor)));
    p.drawPixmap(target, keyed);
}

// Divides by the device pixel ratio so a high-density picture is placed at its logical size: 120
// pixels at ratio 2 take 60.
int LogicalWidth(const QPixmap& pix) {
    return static_cast<int>(pix.width() / pix.devicePixelRatio());
}
int LogicalHeight(const QPixmap& pix) {
    return static_cast<int>(pix.height() / pix.devicePixelRatio());
}

// Draws the characters of `text` that are neither '-' nor '0', each where it stands when the
// whole text starts at `left`.
void DrawTemplateSeparators(QPainter& p, const QString& text, int left, int top, int height) {
    // Each character's x is the advance of the text before it, so in "0000/00" the first slash
    // sits four digit widths right of left.
    const QFontMetrics metrics(p.font());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') || c == QLatin1Char('0'))
            continue;
        const int x = left + metrics.horizontalAdvance(text.left(i));
        p.drawText(QRect(x, top, metrics.horizontalAdvance(c), height),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString(c));
    }
}

void DrawDateTime(QPainter& p, int layout, const LayoutGeometry& g, const Readouts& r,
                  const CResourceImage& bank) {
    // With no text, the dash picture is stretched to the template's width in the current font and
    // kept at its own logical height; outside the small layout the separators go one pixel left of
    // the date box.
    const QString text = InfoPainter::DateTimeText(r);
    if (!text.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(g.Date, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        return;
    }
    const QString tmpl = QString::fromLatin1(kDateTemplate);
    const QFontMetrics metrics(p.font());
    if (const QPixmap* dashes = bank.Picture(pictures::kDateDashes[layout]))
        DrawKeyed(
            p,
            QRect(g.Date.topLeft(), QSize(metrics.horizontalAdvance(tmpl), LogicalHeight(*dashes))),
            dashes);
    p.setPen(Qt::white);
    DrawTemplateSeparators(p, tmpl, g.Date.left() - (layout == InfoPainter::Small ? 0 : 1),
                           g.Date.top(), g.Date.height());
}

void DrawSpeed(QPainter& p, int layout, const LayoutGeometry& g, const Readouts& r,
               const CResourceImage& bank) {
    // The number keeps NumberInset pixels free on the right. The unit is drawn in every case,
    // right-aligned in the same box moved UnitDrop pixels down.
    const QString number = InfoPainter::SpeedText(r);
    p.setPen(Qt::white);
    if (!number.isEmpty()) {
        p.drawText(g.Speed.adjusted(0, 0, -g.NumberInset, 0),
                   Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, number);
    } else if (const QPixmap* dashes = bank.Picture(pictures::kSpeedDashes[layout])) {
        QPoint at = g.SpeedDashesAt;
        // In the large layout the point marks the dashes' right edge, so their width is
        // subtracted.
        if (layout == InfoPainter::Large)
            at.rx() -= LogicalWidth(*dashes);
        DrawKeyed(p, QRect(at, QSize(LogicalWidth(*dashes), LogicalHeight(*dashes))), dashes);
    }
    const QFont previous = p.font();
    p.setFont(g.UnitFont());
    p.drawText(g.Speed.translated(0, g.UnitDrop),
               Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("km/h"));
    p.setFont(previous);
}

void DrawAccel(QPainter& p, int layout, const Readouts& r, const CResourceImage& bank) {
    struct Params {
        int X0, Y0, Top, Step, ValueLeft, ValueWidth, ValueHeight, LabelLeft;
    };
    // Small and medium geometry only, since DrawReadouts skips the G values in the large layout.
    // In the small layout, axis 1's label and value start at 26 + 120 + 22 = 168, with the value
    // box from row 57, 58 by 20.
    const Params k = layout == InfoPainter::Small ? Params{26, 35, 22, 120, 22, 58, 20, 22}
                                                  : Params{20, 50, 40, 170, -1, 98, 32, 0};
    const QFontMetrics metrics(p.font());
    for (int i = 0; i < 3; ++i) {
        p.setPen(kAxisColours[i]);
        const int labelLeft = k.X0 + i * k.Step + k.LabelLeft;
        p.drawText(QRect(QPoint(labelLeft, k.Y0), QPoint(labelLeft + 150, k.Y0 + 40)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, UiQText(kAxisLabels[i]));
        const int left = k.X0 + i * k.Step + k.ValueLeft;
        const QRect value(QPoint(left, k.Y0 + k.Top),
                          QPoint(left + k.ValueWidth, k.Y0 + k.Top + k.ValueHeight));
        const QString text = InfoPainter::AccelText(r.Accel[i]);
        if (!text.isEmpty()) {
            p.drawText(value, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
            continue;
        }
        const int id =
            layout == InfoPainter::Small ? pictures::kGDashesSmall[i] : pictures::kGDashesMedium[i];
        if (const QPixmap* dashes = bank.Picture(id))
            DrawKeyed(p,
                      QRect(value.topLeft(), QSize(LogicalWidth(*dashes), LogicalHeight(*dashes))),
                      dashes);
        const QString tmpl = QString::fromLatin1(kAccelTemplate);
        // The separators are right-aligned to the value box, where a number would stand.
        DrawTemplateSeparators(p, tmpl, value.right() - metrics.horizontalAdvance(tmpl),
                               value.top(), value.height());
    }
}

void DrawIcons(QPainter& p, int layout, const Readouts& r, const CResourceImage& bank) {
    const QPoint origin = layout == InfoPainter::Small ? QPoint(380, 45) : QPoint(510, 76);
    const double s = layout == InfoPainter::Small ? 1.0 : 1.3;
    const auto scaled = [s](int v) { return static_cast<int>(v * s); };
    // Quality indices 1 to 6 pick a badge of 60 by 35 before scaling; any other index draws no
    // badge.
    if (r.QualityIndex >= 1 && r.QualityIndex <= 6) {
        if (const QPixmap* badge = bank.Picture(pictures::kQualityBadges[r.QualityIndex - 1]))
            p.drawPixmap(QRect(origin, QSize(scaled(60), scaled(35))), *badge);
    }
    // 'R', 'r' and 'M' pick the three microphone pictures; any other state draws no microphone.
    const int mic = r.AudioState == 'R'   ? pictures::kMicRecording
                    : r.AudioState == 'r' ? pictures::kMicQuiet
                    : r.AudioState == 'M' ? pictures::kMicOff
                                          : 0;
    const int micOffset = layout == InfoPainter::Small ? 65 : 82;
    // The offset centres a 25-pixel width in a 60-pixel cell, (60 - 25) / 2 = 17 pixels in, and is
    // not scaled; the drawn size is the picture's own, scaled.
    if (const QPixmap* icon = mic ? bank.Picture(mic) : nullptr)
        p.drawPixmap(QRect(origin + QPoint(micOffset + (60 - 25) / 2, 0),
                           QSize(scaled(LogicalWidth(*icon)), scaled(LogicalHeight(*icon)))),
                     *icon);
    const int satOffset = layout == InfoPainter::Small ? 110 : 136;
    if (r.GpsValid) {
        if (const QPixmap* icon = bank.Picture(pictures::kSatellite))
            p.drawPixmap(QRect(origin + QPoint(satOffset + (60 - 42) / 2, 0),
                               QSize(scaled(LogicalWidth(*icon)), scaled(LogicalHeight(*icon)))),
                         *icon);
    }
}

} // namespace

// Empty without valid data, for a negative slot, for an invalid start date or time, or when the
// year comes out at 0 or below.
QString InfoPainter::DateTimeText(const Readouts& r) {
    if (!r.DataValid || r.Slot < 0)
        return {};
    const DateTime& t = r.StartTime;
    const QDate date(t.Year, t.Month, t.Day);
    const QTime time(t.Hour, t.Minute, t.Second, t.Millisecond);
    if (!date.isValid() || !time.isValid())
        return {};
    // The recorder counts the frames from its start time; a time-lapse frame stands for 15.
    const float elapsed = static_cast<float>(r.Slot) * static_cast<float>(r.FrameMs) * 10000.0f *
                          (r.TimeLapse ? 15.0f : 1.0f);
    const auto ticks = static_cast<unsigned long long>(elapsed);
    const QDateTime shown =
        QDateTime(date, time, Qt::UTC).addMSecs(static_cast<qint64>(ticks / 10000));
    int year = shown.date().year();
    if (year <= 0)
        return {};
    // The recorder's clock runs 35 years ahead once it has wrapped past 2049.
    if (year >= 2050)
        year -= 35;
    return QString::asprintf("%02d/%02d/%02d %02d:%02d:%02d", year, shown.date().month(),
                             shown.date().day(), shown.time().hour(), shown.time().minute(),
                             shown.time().second());
}

QString InfoPainter::SpeedText(const Readouts& r) {
    // The !(>= 0) test also rejects NaN. The speed is capped at 999 and rounded to whole km/h with
    // a trailing space, so 58.6 gives "59 ".
    if (!r.GpsValid || !(r.SpeedKmh >= 0.0))
        return {};
    return QString::asprintf("%.0f ", std::min(r.SpeedKmh, 999.0));
}

QString InfoPainter::AccelText(double g) {
    if (!HasAcceleration(g))
        return {};
    // The recorder stores whole thousandths of G, which the decoder divides in single
    // precision; the nearest whole thousandth gives the stored number back. Its hundredths,
    // cut toward zero, are shown, so that 0.070 shows 0.07G and not the 0.06G of its float.
    const double thousandths = g * 1000.0;
    // For example, 1.5 G gives 1500, a stored value, and shows "1.50G"; -0.1234 G is not whole
    // thousandths, so -123.4 / 10 cuts to -12 and shows "-0.12G".
    const double whole = std::nearbyint(thousandths);
    const bool stored = std::fabs(thousandths - whole) <= 1e-6 * std::max(1.0, std::fabs(whole));
    const auto hundredths =
        static_cast<long long>(std::trunc((stored ? whole : thousandths) / 10.0));
    // A value that cuts to zero shows no sign: -0.004 G reads 0.00G.
    const long long size = hundredths < 0 ? -hundredths : hundredths;
    return QString::asprintf("%s%lld.%02lldG", hundredths < 0 ? "-" : "", size / 100, size % 100);
}

// Runs from 370 right of the client's left to 160 short of its right, 30 high and starting 34
// above its bottom: a 1280 by 720 client at the origin gives (370, 686) to (1120, 716).
QRect InfoPainter::LargeStrip(const QRect& mainClient) {
    const int s = mainClient.left() + 370;
    const int t = mainClient.top() + mainClient.height() - 34;
    return QRect(QPoint(s, t), QPoint(mainClient.left() + mainClient.width() - 160, t + 30));
}

void InfoPainter::DrawReadouts(QPainter& painter, int layout, const QRect& client,
                               const Readouts& r, const CResourceImage& bank) {
    // Clamped because the layout indexes the dash picture tables.
    const int l = std::clamp(layout, 0, 2);
    const LayoutGeometry g = GeometryOf(l, client);
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::white);
    painter.setFont(g.TextFont());
    DrawDateTime(painter, l, g, r, bank);
    painter.setPen(Qt::white);
    painter.drawText(g.SpeedLabel, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, r.SpeedLabel);
    DrawSpeed(painter, l, g, r, bank);
    // The large layout shows only the date, the speed label and the speed.
    if (l != Large) {
        DrawAccel(painter, l, r, bank);
        DrawIcons(painter, l, r, bank);
    }
    painter.restore();
}

} // namespace kestrel
