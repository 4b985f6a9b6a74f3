#pragma once

#include "features/creation/text_drop_editor_state.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The text-drop canvas's lower sheet: background gradient, finished strokes (kept as a picture
// until they change) and the stroke being drawn.
class TextDropStrokesView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        korvantis::TextDropEditorState* editor READ editor WRITE setEditor NOTIFY editorChanged)

public:
    explicit TextDropStrokesView(QQuickItem* parent = nullptr);

    TextDropEditorState* editor() const { return m_editor; }
    void setEditor(TextDropEditorState* editor);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void editorChanged();

private:
    void dropCache();

    QPointer<TextDropEditorState> m_editor;
    QImage m_finished;
};

// The upper sheet: every layer in the stored stacking order (kept as a picture until they
// change), and the selection over them; stickers play.
class TextDropLayersView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        korvantis::TextDropEditorState* editor READ editor WRITE setEditor NOTIFY editorChanged)

public:
    explicit TextDropLayersView(QQuickItem* parent = nullptr);

    TextDropEditorState* editor() const { return m_editor; }
    void setEditor(TextDropEditorState* editor);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void editorChanged();

private:
    void dropCache();

    QPointer<TextDropEditorState> m_editor;
    QImage m_layers;
};

} // namespace korvantis
