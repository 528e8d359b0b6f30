#pragma once

namespace game {

// Registers the task components of the cleaning jobs (trashBagScript, mouldScript, plastingScript).
void registerJobsTypes();

}  // namespace game
