#pragma once

#include <QObject>
#include <QTimer>

namespace korvantis {

// The text caret blinks while someone types and stands still (shown) once nobody has typed for
// `restAfter` ms, as the desktop's own toolkits do: a focused field left alone draws no frames.
// It sets the application's cursor flash time, which every text field and area follows at once;
// the next key, input-method event or click in a window makes it blink again.
class CaretBlink : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultRestAfterMs = 10000;

    explicit CaretBlink(QObject* parent = nullptr);
    ~CaretBlink() override;

    bool resting() const { return m_resting; }
    int restAfter() const { return m_restTimer.interval(); }
    void setRestAfter(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();

    QTimer m_restTimer;
    int m_flashTime = 0; // the platform's, restored when typing starts again
    bool m_resting = false;
};

} // namespace korvantis
