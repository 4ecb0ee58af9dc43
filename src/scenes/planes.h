// Planes: five translucent squares flying at a rolling camera.
#pragma once

void alpha_load();
void alpha_render();
void alpha_render2();
void alpha_exit();
