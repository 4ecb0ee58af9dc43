// Light volumes: a tumbling object casting additive light shafts, under the title.
#pragma once

void volumes_load();
void volumes_render();
void volumes_exit();
