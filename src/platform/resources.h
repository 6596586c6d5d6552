#pragma once

// Registers the bundled pictures and icons (":/..."). Call once after QApplication exists.
void quorvaneInitResources();
