import { print } from "../print.mjs";
import { produce } from "immer";
const base = { list: [{ done: false }] };
const next = produce(base, (draft) => {
  draft.list[0].done = true;
  draft.list.push({ done: false });
});
print(base.list.length, next.list, Object.isFrozen(next));
