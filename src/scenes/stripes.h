// Stripes: a tumbling blob inside a cloud of additive ribbons, plain or blurred.
#pragma once

void nelk_load();
void nelk_render();
void nelk_blur();
void nelk_exit();
