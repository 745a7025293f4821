import { print } from "../print.mjs";
import dayjs from "dayjs";
print(dayjs("2024-02-28T10:00:00Z").add(1, "day").toISOString(), dayjs("2020-01-01").isBefore(dayjs("2021-01-01")));
