// The test course of the shootout's tests, in the database's text form.
#pragma once

namespace dartstest {

// A course of three encounters: a shield-only one, one with a definition for
// two or more players, and one with two sequences; "course00bogus" is a child
// whose name no encounter number gives.
const char* const kCourse = R"(
struct Structs::MGDS_SpawnPoint f32 f32 f32 str
struct Structs::MGDS_TargetDef s32 s32 s32 str
class mg_dartshootout
collection mg_dartshootout course00
int32[] TimeLimit = 90
collection mg_dartshootout course00enc00 : course00
hmVector3[] EncounterCameraPos = (-40 1.2 20)
hmVector3[] EncounterCameraTarget = (-40 1.2 10)
int32[] EncounterTimeout = 8000
uint32[] CameraTransitionDuration = 0
int32[] EncounterWeapons = 1
bool[] EncounterPostShowCleared = true
uint8[] EncounterPostHealthBonusChance = 100
uint8[] EncounterPostFullAutoBonusChance = 0
collection mg_dartshootout course00enc01 : course00
hmVector3[] EncounterCameraPos = (-40 1.2 0)
hmVector3[] EncounterCameraTarget = (-40 1.2 -10)
int32[] EncounterTimeout = 20000
uint32[] CameraTransitionDuration = 3000
Structs::MGDS_SpawnPoint[] SpawnPoints = {-41 0.5 -6 "ABCD/EFGH"} {-39 0.5 -6 "HOST IJKL"}
Structs::MGDS_TargetDef[] TargetDefs = {0 0 0 "EFGH,IJKL"} {0 0 1 "HOST"} {0 0 0 "AB, CDEF"}
collection mg_dartshootout course00enc02 : course00
hmVector3[] EncounterCameraPos = (-40 1.2 -20)
hmVector3[] EncounterCameraTarget = (-40 1.2 -30)
int32[] EncounterTimeout = 60000
uint32[] CameraTransitionDuration = 2500
Structs::MGDS_SpawnPoint[] SpawnPoints = {-41 0.5 -26 "HOST"} {-40 0.5 -26 "HOST"} {-39 0.5 -26 "HOST"}
Structs::MGDS_TargetDef[] TargetDefs = {0 0 0 "HOST"} {1 0 0 "HOST"} {1 1500 0 "HOST"}
)";


// Boards for the course, the scoring of easy and the dares.
const char* const kTargetsAndScoring = R"(
collection mg_dartshootout targets
collection mg_dartshootout board_efgh : targets
string TargetID = "EFGH"
int32[] TargetType = 1
int32[] Health = 1
int32[] Lifetime = 3000
collection mg_dartshootout board_host : targets
string TargetID = "HOST"
int32[] TargetType = 2
int32[] Health = 1
float[] EnterSpeed = 0.01
collection mg_dartshootout board_ijkl : targets
string TargetID = "IJKL"
int32[] TargetType = 0
int32[] Health = 1
collection mg_dartshootout diff_level_easy
Structs::MGDS_ScoreRecord[] target_scores = {0 4294967246} {1 100} {2 150}
uint32[] points_megashot = 200
uint32[] points_shielded_dart = 25
uint32[] big_dart_score_multiplier = 2
uint32[] bullet_time_hit_score = 100 200 400
collection mg_dartshootout dares
uint8[] dare_health = 50 60 70 80
int32[] dare_points = 1000 1500 2000 2500
int32[] dare_time = 41 38 35 32
)";

}  // namespace dartstest
