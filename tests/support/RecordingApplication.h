#pragma once

// Stands in for the application object where a test only needs to see the message boxes it was
// asked to show: each is recorded and answered with OK.

#include <string>
#include <vector>

#include "vcl/MessageFlags.h"

struct Box {
    std::string text, caption;  // code page 950, as the box was given them
    int flags;
};

struct RecordingApplication {
    std::vector<Box> boxes;
    int MessageBox(const char* text, const char* caption, int flags) {
        boxes.push_back({text, caption, flags});
        return IDOK;
    }
};
