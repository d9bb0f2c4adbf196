/*
 * Checks how the info strip formats and repaints its readouts. InfoPainter's static text functions
 * turn a Readouts value into date, speed and G text. G values come from a recorder record that is
 * encoded and then decoded, so the decoder's scaling reaches AccelText. The last test shows a
 * CInfoDlg and counts its paint events, to check that Refresh repaints only when the shown second,
 * speed or G value changes.
 */
#include "views/InfoPainter.h"

#include "engine/SensorDecoder.h"
#include "mkrec/RecordEncoder.h"
#include "views/CInfoDlg.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

// Builds valid readouts that start at 10:00:00 with frames of 33.3667 ms: slot 900 is about 30030
// ms, so 10:00:30.
Readouts At(int slot, int timeLapse = 0, uint16_t year = 2023) {
    Readouts r;
    r.DataValid = 1;
    r.StartTime = DateTime{year, 5, 1, 1, 10, 0, 0, 0};
    r.FrameMs = 33.3667;
    r.Slot = slot;
    r.TimeLapse = timeLapse;
    return r;
}

TEST(InfoPainterTest, DateAndTimeOfTheShownFrame) {
    EXPECT_EQ(InfoPainter::DateTimeText(At(900)), "2023/05/01 10:00:30");
    // With time lapse on, the same slot is expected fifteen times further on, 450 s, which gives
    // 10:07:30.
    EXPECT_EQ(InfoPainter::DateTimeText(At(900, 1)), "2023/05/01 10:07:30");
    EXPECT_EQ(InfoPainter::DateTimeText(At(0, 0, 2060)), "2025/05/01 10:00:00");
    EXPECT_EQ(InfoPainter::DateTimeText(At(-1)), "");
    Readouts noData = At(10);
    noData.DataValid = 0;
    EXPECT_EQ(InfoPainter::DateTimeText(noData), "");
    Readouts noTime = At(10);
    noTime.StartTime = {};
    EXPECT_EQ(InfoPainter::DateTimeText(noTime), "");
}

TEST(InfoPainterTest, SpeedAndGValues) {
    const struct {
        int Valid;
        double Speed;
        const char* Text;
    } speeds[] = {
        {1, 1234.6, "999 "}, {1, 0.4, "0 "}, {1, 57.5, "58 "}, {0, 50.0, ""}, {1, -1.0, ""}};
    // Speeds are rounded (57.5 gives 58) and capped at 999. An invalid fix or a negative speed
    // gives empty text.
    for (const auto& c : speeds) {
        Readouts r;
        r.GpsValid = c.Valid;
        r.SpeedKmh = c.Speed;
        EXPECT_EQ(InfoPainter::SpeedText(r), c.Text) << c.Speed;
    }
}

// The X value the decoder makes of a record whose X field holds `text`.
double DecodedX(const std::string& text) {
    mkrec::RecordValues values;
    values.AccelX = text;
    uint8_t record[mkrec::kRecordBytes];
    mkrec::EncodeRecord(values, record);
    return DecodeGSensorPart(record, 0).X;
}

TEST(InfoPainterTest, GValuesShowTheRecordersThousandthsCutToHundredths) {
    // Every hundredth from 0.00 to 4.99 G, up and down, shows as written.
    for (int h = 0; h < 500; ++h) {
        const QString shown = QString::asprintf("%d.%02dG", h / 100, h % 100);
        for (const int sign : {1, -1}) {
            // Adding 10000 keeps the leading zeros. With h = 45, 10450 is cut to "0450", stored
            // thousandths that should show as 0.45G.
            const std::string text =
                (sign > 0 ? "+" : "-") + std::to_string(10000 + 10 * h).substr(1);
            // A negative zero is expected without its minus sign.
            const QString expected = sign < 0 && h > 0 ? QStringLiteral("-") + shown : shown;
            EXPECT_EQ(InfoPainter::AccelText(DecodedX(text)), expected) << text;
        }
    }
    // Thousandths are cut toward zero rather than rounded, so "-0009" loses its sign. "-5000" and
    // below show nothing.
    const struct {
        const char* Stored;
        const char* Text;
    } cases[] = {
        {"+0060", "0.06G"}, {"+0459", "0.45G"},  {"-0459", "-0.45G"}, {"-0001", "0.00G"},
        {"-0009", "0.00G"}, {"-0010", "-0.01G"}, {"-4999", "-4.99G"}, {"+9999", "9.99G"},
        {"-5000", ""},      {"-7000", ""},       {"12.5", "0.01G"},   {"-0.5", "0.00G"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InfoPainter::AccelText(DecodedX(c.Stored)), c.Text) << c.Stored;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int Count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        // Passing the event on to the base filter lets the widget still paint it.
        return QObject::eventFilter(watched, event);
    }
};

TEST(InfoStripTest, RepaintsOnlyWhenWhatItShowsChanges) {
    CInfoDlg info(nullptr);
    info.resize(400, 80);
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    info.DataValid = 1;
    info.StartTime = DateTime{2024, 5, 3, 1, 10, 0, 0, 0};
    info.FrameMs = 30.0;
    info.GpsValid = 1;
    info.SpeedKmh = 42.0;
    info.SetAccel(0.1, 0.2, 0.3);
    PaintCounter paints;
    info.installEventFilter(&paints);
    const auto refreshAt = [&](int slot) {
        info.Slot = slot;
        info.Refresh();
        // Lets any paint that Refresh queued arrive before the count is read.
        QCoreApplication::processEvents();
        return paints.Count;
    };
    const int first = refreshAt(0);
    EXPECT_GE(first, 1);
    // Slots 1..33 lie in the same second, with the same speed and G values.
    EXPECT_EQ(refreshAt(1), first);
    // At 30 ms a frame, slot 33 is 990 ms, still second zero; slot 34 is 1020 ms.
    EXPECT_EQ(refreshAt(33), first);
    EXPECT_GT(refreshAt(34), first) << "the next second is shown";
    const int second = paints.Count;
    info.SpeedKmh = 43.0;
    EXPECT_GT(refreshAt(34), second) << "a new speed is shown";
    const int third = paints.Count;
    info.SetAccel(0.1, 0.2, -0.3);
    EXPECT_GT(refreshAt(34), third) << "a new G value is shown";
}

} // namespace
} // namespace kestrel
