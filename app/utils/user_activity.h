#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqml.h>

namespace korvantis {

// Whether someone is using the program: `resting` turns true once no key, pointer or touch
// input has reached it for `restAfter` ms, and false again at the next input. Decorative loops
// (a turning gradient, an ornamental animation) play only while not resting, so a screen left
// alone goes still and costs no frames; loops that show live work (loading, someone typing)
// do not follow it.
class UserActivity : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool resting READ resting NOTIFY restingChanged)
    Q_PROPERTY(int restAfter READ restAfter WRITE setRestAfter NOTIFY restAfterChanged)

public:
    static constexpr int DefaultRestAfterMs = 10000;

    explicit UserActivity(QObject* parent = nullptr);
    ~UserActivity() override;

    bool resting() const { return m_resting; }
    int restAfter() const { return m_restTimer.interval(); }
    void setRestAfter(int ms);

Q_SIGNALS:
    void restingChanged();
    void restAfterChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();

    QTimer m_restTimer;
    bool m_resting = false;
};

} // namespace korvantis
