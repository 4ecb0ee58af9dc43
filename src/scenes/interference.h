// Interference: a water surface and a tunnel riding on summed travelling waves.
#pragma once

void inter_load();
void inter_water_render();
void inter_tunnel_render();
void inter_exit();
