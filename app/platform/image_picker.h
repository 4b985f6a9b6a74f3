#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

class QObject;
class QQuickWindow;

namespace korvantis {

// Lets the user choose one image file from the host.
class ImagePicker
{
public:
    struct Pick
    {
        QString path;  // the chosen file; empty when the user chose nothing
        QString error; // why the picker could not be shown; empty on success
    };

    virtual ~ImagePicker() = default;
    virtual QCoro::Task<Pick> pickImage() = 0;
};

// The desktop picker: a Qt Quick file dialog over a window made by a QML engine. Without such a
// window, or when the dialog's implementation cannot be loaded, the pick is an error and no
// dialog opens.
class DialogImagePicker : public ImagePicker
{
public:
    explicit DialogImagePicker(QQuickWindow* window);

    QCoro::Task<Pick> pickImage() override;

private:
    QPointer<QQuickWindow> m_window;
};

// What a screen's state picks images with: the picker a test set, else a file dialog over the
// window of the nearest Qt Quick item among the state's parents, made on first use. A member of
// the state; the state checks it still lives once the pick is back.
class ScreenImagePicker
{
public:
    explicit ScreenImagePicker(const QObject* state) : m_state(state) {}

    void setPicker(ImagePicker* picker) { m_given = picker; }
    QCoro::Task<ImagePicker::Pick> pickImage();

private:
    const QObject* m_state;
    ImagePicker* m_given = nullptr;
    std::unique_ptr<DialogImagePicker> m_dialog;
};

} // namespace korvantis
