module top(input a, output y); loop l(a, y); endmodule
module loop(input a, output y); loop l(a, y); endmodule
