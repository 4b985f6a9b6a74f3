#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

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

} // namespace korvantis
