// What a clip does with a frame of its timeline: the frame's controls applied to
// its display list or replayed into a pseudo list for a jump, its actions run or
// queued, labels found, and a movie's init actions and class definitions run
// once per movie instance.
#pragma once

namespace vizo_image {
struct Timeline;
struct Root;
}  // namespace vizo_image
class VizoCIH;
class VizoDisplayList;
class VizoPseudoDisplayList;

namespace VizoMovie {

void doFrameControls(const vizo_image::Timeline* t, VizoDisplayList* list, VizoCIH* clip, int frame);
void DoTemporaryFrameControls(const vizo_image::Timeline* t, VizoPseudoDisplayList* pseudo, int frame);
void runFrameActions(const vizo_image::Timeline* t, VizoCIH* clip, int frame);
void queueFrameActions(const vizo_image::Timeline* t, VizoCIH* clip, int frame);
// -1 for a null or unknown label.
int labelToFrame(const vizo_image::Timeline* t, const char* label);
// Runs code of the movie on the clip at once.
void RunCode(const void* code, VizoCIH* clip);

void ExecuteInitActions(const vizo_image::Root* movie, VizoCIH* clip, int characterId);
void ExecuteInitAction(const vizo_image::Root* movie, VizoCIH* clip, int spriteId);
void ExportClassDefinitionAssets(const vizo_image::Root* movie, VizoCIH* clip);
void ResetInitIndicators(const vizo_image::Root* movie);

// Only the first background colour after a movie load reaches the host.
extern bool gbBackgroundColorSet;

}  // namespace VizoMovie
