#pragma once

#include "app/preview/PlayWindowSink.h"

// The session manager as the preview view's renderer target.
PlayWindowSink& previewPlayWindow();
