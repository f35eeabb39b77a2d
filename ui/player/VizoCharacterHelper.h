// The two characters that scripts make instances of without any movie record:
// the dynamic text of createTextField and the empty clip of createEmptyMovieClip.
// Both are made on first use and belong to the movie at level 0 then.
#pragma once

namespace vizo_image {
struct Root;
struct Sprite;
struct Text;
}  // namespace vizo_image

class VizoCharacterHelper {
 public:
  static void Initialize();
  static void Shutdown();
  // Null when no movie is at level 0 yet or the pool is exhausted.
  static vizo_image::Text* GetVizoTextCharacter();
  static vizo_image::Sprite* GetVizoMovieCharacter();
  // Points the empty clip at a movie, so library lookups from its instances search that file.
  static void SetMovieOwner(vizo_image::Sprite* character, const vizo_image::Root* movie);
  // Points the text character at a movie and takes that movie's first font.
  static void SetMovieOwner(vizo_image::Text* character, const vizo_image::Root* movie);

 private:
  static vizo_image::Text* pDynamicText;
  static vizo_image::Sprite* pDynamicMovie;
};
