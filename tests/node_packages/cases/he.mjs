import { print } from "../print.mjs";
import he from "he";
print(he.encode("<a href='x'>©</a>"), he.decode("&lt;p&gt;&amp;&copy;&#x1F600;"));
