#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The QR code of a text, black modules on white with a four-module quiet zone, scaled to the
// item's size. A text that cannot be encoded leaves the white square.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Modules per side without the quiet zone; 0 when nothing is encoded.
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int moduleCount() const { return m_size; }
    // The module at (x, y) is dark (tests read the code back through this).
    Q_INVOKABLE bool isDark(int x, int y) const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    int m_size = 0;
    QVector<bool> m_modules; // row by row
};

} // namespace korvantis
