// Metaballs: drifting blobs over a scrolling wall, plain or through the zoom blur.
#pragma once

void meta_load();
void meta_render();
void meta_blur();
void meta_exit();
