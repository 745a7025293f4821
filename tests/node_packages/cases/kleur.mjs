import { print } from "../print.mjs";
import kleur from "kleur";
print(kleur.enabled, kleur.red("text"));
