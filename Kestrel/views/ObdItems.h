#pragma once
// The five vehicle values the OBD panel's gauges can show, in the order of its drop-down
// lists, with each gauge's range, the value its needle rests at and its dial picture.
namespace kestrel {

enum ObdItem : int {
    ObdThrottle = 0,
    ObdEngineSpeed = 1,
    ObdManifoldPressure = 2,
    ObdCoolant = 3,
    ObdSpeed = 4,
    kObdItemCount = 5,
};

struct ObdItemInfo {
    const char* Text;        // UTF-8, the drop-down text of the Japanese face
    const char* EnglishText; // the drop-down text of the English face
    int Maximum;             // the range is 0 to Maximum
    int Resting;
    int Dial; // picture number

    // The drop-down text of the face in use (row 1 of the UI texts: English).
    const char* TextOfRow(int row) const { return row == 1 ? EnglishText : Text; }
};

inline const ObdItemInfo& InfoOf(int item) {
    static const ObdItemInfo kItems[kObdItemCount] = {
        {"スロットル開度", "Throttle opening", 100, 0, 309},
        {"エンジン回転数", "Engine speed", 100, 0, 307},
        {"インマニ圧", "Manifold pressure", 220, 90, 320},
        {"エンジン水温", "Coolant temperature", 105, 0, 321},
        {"スピード", "Speed", 300, 0, 325},
    };
    return kItems[item >= 0 && item < kObdItemCount ? item : 0];
}

} // namespace kestrel
