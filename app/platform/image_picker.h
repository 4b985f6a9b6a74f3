#pragma once

#include <QCoro/QCoroTask>
#include <QString>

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

// The desktop picker: a Qt Quick file dialog over the root window.
class DialogImagePicker : public ImagePicker
{
public:
    QCoro::Task<Pick> pickImage() override;
};

} // namespace korvantis
