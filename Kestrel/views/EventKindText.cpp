#include "views/EventKindText.h"

#include "shell/UiQText.h"
#include "views/EventKind.h"

namespace kestrel {

QString EventKindText(int kind) {
    // UI texts of the kinds, in EventKind order.
    static constexpr int kSlots[kEventKindCount] = {
        75,  // 急ハンドル
        72,  // 急加速
        73,  // 急ブレーキ
        74,  // 急下降
        76,  // 急上昇
        77,  // マニュアル録画
        78,  // 緊急録画停止
        79,  // 駐車監視
        80,  // 速度超過
        143, // オービス
        144, // レーダー
        70,  // ドライブサポート　急ハンドル
        68,  // ドライブサポート　急加速
        69,  // ドライブサポート　急ブレーキ
    };
    if (kind < 0 || kind >= kEventKindCount)
        return {};
    return UiQText(kSlots[kind]);
}

} // namespace kestrel
