#pragma once

#include "platform/image_picker.h"

namespace korvantis::test {

// Answers the pick it holds: a path, nothing chosen (empty path), or a failure (error set).
class FakeImagePicker : public ImagePicker
{
public:
    Pick next;
    int calls = 0;

    QCoro::Task<Pick> pickImage() override
    {
        ++calls;
        co_return next;
    }
};

} // namespace korvantis::test
