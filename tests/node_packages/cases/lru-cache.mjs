import { print } from "../print.mjs";
import { LRUCache } from "lru-cache";
const cache = new LRUCache({ max: 2 });
cache.set("a", 1);
cache.set("b", 2);
cache.get("a");
cache.set("c", 3);
print([...cache.keys()], cache.has("b"), cache.size);
