// The news store's record of a bulletin zaqnews has just written: the items the file
// shows, in its order, with their whole texts in UTF-8, and the file's size and time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/news_store.h"
#include "news/bulletin_render.h"

namespace zaq {

// `file` is the bulletin file as written; `now` the run's time, which is also when an
// item not in the store before is first seen.
StoredBulletin storedBulletin(const std::string& name, const std::string& file,
                              const std::vector<BulletinFeed>& feeds, std::int64_t now);

}  // namespace zaq
