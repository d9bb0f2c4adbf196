#pragma once
// The requests to quit that come as signals: SIGTERM (kill, a desktop log-out), SIGINT
// (Ctrl+C in the terminal) and SIGHUP (the terminal closed). The handler only writes a byte
// into a pipe; the user-interface thread reads it and runs the quit it was given, so the
// viewer ends exactly as when its window is closed. A second signal, while that quit still
// runs, ends the process at once.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kestrel {

class QuitSignals : public QObject {
  public:
    // Installs the handlers; `quit` runs on this object's thread when a signal arrives.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // True once a signal asked the viewer to quit.
    bool Requested() const { return requested_; }
    // The signals it answers.
    static constexpr int kSignals[3] = {15 /* SIGTERM */, 2 /* SIGINT */, 1 /* SIGHUP */};

  private:
    void OnReadable();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    int readFd_ = -1;
    bool requested_ = false;
};

} // namespace kestrel
