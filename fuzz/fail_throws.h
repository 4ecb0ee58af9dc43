// For the fuzz targets only: FAIL throws this in place of ending the process.
#pragma once

struct FailCalled {
    char message[1024];  // the formatted message, cut like the exit message
};
